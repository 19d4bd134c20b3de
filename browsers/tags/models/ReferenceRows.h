#pragma once
// The rows of the tag item and category item lists: the deposits that references name, read with one details
// read per folder however many references point into it. A reference whose deposit is gone is counted, not
// listed; the tag store and the category tree keep it.
#include <string>
#include <string_view>
#include <vector>

#include "app/helpers/MediaKinds.h"
#include "browsers/models/DepositRow.h"

class ArchiveFileSystem;
struct TagItem;

inline constexpr uint8_t kSubCategoryRow = 0x40;

struct ReferenceFill {
  std::vector<DepositRow> rows;
  size_t missing = 0;
};

// Every referenced deposit, whatever the show settings say, in the references' order.
ReferenceFill TagItemRows(ArchiveFileSystem& fs, const std::vector<TagItem>& references);
// The sub-categories of the category (rows with attribute 0x40, folder = the category's path) and the
// deposits it refers to, without hidden entries and the kinds `show` hides. False when no category has the path.
bool CategoryItemRows(ArchiveFileSystem& fs, std::u16string_view categoryPath, const ShowKinds& show,
                      ReferenceFill& out);
