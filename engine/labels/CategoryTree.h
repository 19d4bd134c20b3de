#pragma once
// The categories of the open archive: one process-wide tree of nested categories and references to deposits
// below the root "\", with a modified flag, saved as the deposit ".pelio_category.deposit" in the archive's
// root. Children are keyed by name in the archive's case-insensitive order. Paths are "\", "\Holiday",
// "\Holiday\Beach\a.jpg" (a reference), a trailing "\" allowed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/WideString.h"

inline constexpr char16_t kCategoryDepositName[] = u".pelio_category.deposit";

// Deeper nesting is neither created nor read, so whatever is saved reads back.
inline constexpr size_t kMaxCategoryDepth = 1000;

enum CategoryNodeKind : uint8_t { kCategoryKind = 0, kCategoryDepositKind = 1 };

struct CategoryItemNode {
  uint8_t kind = kCategoryKind;
  std::u16string name;
  virtual ~CategoryItemNode() = default;
};

using CategoryChildren = std::map<std::u16string, CategoryItemNode*, NoCaseLess>;

// Children are owned by the tree, not by this object: destroying a Category (also a caller's copy from
// GetCategory) releases only its map. Subtrees go with DeleteCategoryNode.
struct Category : CategoryItemNode {
  CategoryChildren children;

  explicit Category(std::u16string categoryName = {}) { name = std::move(categoryName); }
  bool HasChild(std::u16string_view key) const { return children.find(key) != children.end(); }
};

struct CategoryDeposit : CategoryItemNode {
  std::u16string folderPath;  // with exactly one trailing "\"; folderPath + name is the deposit's path

  CategoryDeposit() { kind = kCategoryDepositKind; }
};

extern Category* g_categoryRoot;
extern bool g_categoryModified;

bool CategoryPathExists(std::u16string_view path);
bool CategoryExists(std::u16string_view path);
bool CategoryDepositExists(std::u16string_view path);
Category* FindCategory(std::u16string_view path);
bool GetCategoryDeposit(std::u16string_view path, CategoryDeposit& out);
// The copied map points at the tree's own children; the copy must not delete them.
bool GetCategory(std::u16string_view path, Category& out);
bool ListCategoryChildren(std::u16string_view path, std::vector<CategoryItemNode*>& out);
bool ListSubcategories(std::u16string_view path, std::vector<Category*>& out);
// The category and every node below it, keyed by full path ("\" + key below the root).
bool CopyCategorySubtree(std::u16string_view path, CategoryChildren& out);
int64_t CountCategoryDeposits(std::u16string_view path);
int64_t CountSubcategories(std::u16string_view path);
// Sum of depositSize(folderPath + name) over the references below; the callback gives 0 for a missing deposit.
int64_t CategoryTotalSize(std::u16string_view path,
                          const std::function<uint64_t(const std::u16string& depositPath)>& depositSize);

// (parent category, last component); the root and "\" for a path without components; a null parent and ""
// when a component before the last is missing or a reference.
std::pair<Category*, std::u16string> ResolveCategoryParent(std::u16string_view path);
bool AddCategory(std::u16string_view path);
bool AddCategoryDeposit(std::u16string_view categoryPath, std::u16string_view key, const CategoryDeposit& deposit);
bool RemoveCategoryItem(std::u16string_view path);
bool RemoveCategory(std::u16string_view path);
void DeleteCategoryNode(Category* category);
void ClearCategories();
// A deposit renamed in its folder; in each category the reference to it takes the new name and key unless that
// key is taken. Always true.
bool RenameDepositInCategories(std::u16string_view oldDepositPath, std::u16string_view newName);
// A folder renamed in its parent: every reference in or below it follows. Always true.
bool RenameFolderInCategories(std::u16string_view oldFolderPath, std::u16string_view newName);
bool IsDepositInCategories(std::u16string_view depositPath);

// The category deposit's bytes; empty when there is no root.
std::vector<uint8_t> SerializeCategories();
// Replaces the tree with the deposit read from the buffer. A null or empty buffer changes nothing; a damaged
// deposit leaves an empty tree with the modified flag clear, so closing does not overwrite the stored deposit.
bool DeserializeCategories(const uint8_t* data, size_t size);

// A name that names no category below `parentPath` yet, numbered like a tag name.
std::u16string MakeUniqueCategoryName(std::u16string_view parentPath, std::u16string_view name);
