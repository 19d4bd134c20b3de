#pragma once
// What the views selected for the next worker run. Each setter replaces its list, in input order.
#include <string>
#include <vector>

class WorkerSelection {
 public:
  // Absolute archive paths of deposits and folders; trailing "\" removed, the root stays "\".
  void SetSelectedDeposits(const std::vector<std::u16string>& paths);
  // Tag-view item strings, trimmed like the deposit paths.
  void SetSelectedTagItems(const std::vector<std::u16string>& items);
  // Category-view item strings; every trailing "\" and "/" removed, so "\" becomes "".
  void SetSelectedCategoryItems(const std::vector<std::u16string>& items);

  const std::vector<std::u16string>& Deposits() const { return deposits_; }
  const std::vector<std::u16string>& TagItems() const { return tagItems_; }
  const std::vector<std::u16string>& CategoryItems() const { return categoryItems_; }

 private:
  std::vector<std::u16string> deposits_;
  std::vector<std::u16string> tagItems_;
  std::vector<std::u16string> categoryItems_;
};
