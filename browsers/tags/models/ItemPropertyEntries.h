#pragma once
// The property-page entries of tag items and of category items: each referenced deposit by its record (its
// placeholder when the deposit is gone), each sub-category with its subtree's counts and size.
#include <string>
#include <vector>

#include "app/properties/PropertyTexts.h"
#include "engine/labels/TagStore.h"

class ArchiveFileSystem;

void GatherTagPropertyEntries(ArchiveFileSystem& fs, const std::vector<TagItem>& items, std::vector<PropertyEntry>& out);

// One selected row of a category: a sub-category by its name, or a reference to folder + name.
struct CategoryPropertyNode {
  bool subcategory = false;
  std::u16string name;
  std::u16string folderPath;  // references only, with one trailing "\"
};

// `category` is the category the nodes lie in.
void GatherCategoryPropertyEntries(ArchiveFileSystem& fs, std::u16string_view category,
                                   const std::vector<CategoryPropertyNode>& nodes, std::vector<PropertyEntry>& out);
// The children of the category at `path` as property nodes, in the category's order; false when it is none.
bool CategoryChildNodes(std::u16string_view path, std::vector<CategoryPropertyNode>& out);
