#pragma once
// Changes the tag views make to the tag store. A tag is addressed by "\" + name, trailing "\" allowed.
#include "engine/labels/TagStore.h"

#include <string>
#include <string_view>
#include <vector>

enum class ItemRenameResult { kRenamed, kRefused, kNameTaken };

// kNameTaken (message 150) when a tag of exactly the new name exists, the tag itself included; a change of
// letter case alone is a new name. kRefused, without a message, for the root, a name with a separator, or a
// tag that does not exist.
ItemRenameResult RenameTagChecked(TagStore& store, std::u16string_view oldPath, std::u16string_view newName);
// Appends a tag under a name no tag has; returns that name.
std::u16string AddNewTag(TagStore& store, std::u16string_view baseName);
// Takes exactly these (folder, name) pairs out of the tag; returns how many it removed.
size_t RemoveTagItems(TagStore& store, std::u16string_view tagPath, const std::vector<TagItem>& items);
