#pragma once
// Least recently used values under a byte budget: what is put beyond the budget pushes the oldest out. The
// thumbnail lists keep their decoded pictures here, so memory follows what was shown, not the folder.
#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

template <class Key, class Value, class Hash = std::hash<Key>>
class ByteBoundedCache {
 public:
  explicit ByteBoundedCache(size_t budget) : m_budget(budget) {}

  // The value, now the most recently used; null when absent.
  Value* Get(const Key& key) {
    auto found = m_index.find(key);
    if (found == m_index.end()) return nullptr;
    m_items.splice(m_items.end(), m_items, found->second);
    return &found->second->value;
  }
  void Put(const Key& key, Value value, size_t bytes) {
    Remove(key);
    m_items.push_back({key, std::move(value), bytes});
    m_index[key] = std::prev(m_items.end());
    m_bytes += bytes;
    // The newest value stays even when it alone is over the budget.
    while (m_bytes > m_budget && m_items.size() > 1) Remove(m_items.front().key);
  }
  // A new budget; what is over it goes, oldest first.
  void SetBudget(size_t budget) {
    m_budget = budget;
    while (m_bytes > m_budget && m_items.size() > 1) Remove(m_items.front().key);
  }
  void Remove(const Key& key) {
    auto found = m_index.find(key);
    if (found == m_index.end()) return;
    m_bytes -= found->second->bytes;
    m_items.erase(found->second);
    m_index.erase(found);
  }
  void Clear() {
    m_items.clear();
    m_index.clear();
    m_bytes = 0;
  }
  size_t Bytes() const { return m_bytes; }
  size_t Count() const { return m_items.size(); }
  size_t Budget() const { return m_budget; }

 private:
  struct Item {
    Key key;
    Value value;
    size_t bytes;
  };
  size_t m_budget;
  size_t m_bytes = 0;
  std::list<Item> m_items;  // front: least recently used
  std::unordered_map<Key, typename std::list<Item>::iterator, Hash> m_index;
};
