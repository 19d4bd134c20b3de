#pragma once
// Removing deposits and folders from the archive, and tag and category items from their lists.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/base/WideString.h"

class ArchiveFileSystem;
class DepositQuestions;

inline constexpr uint32_t kIdsDepositInTag = 218, kIdsDepositInCategory = 225, kIdsDeleteIncomplete = 594;

enum class ReferenceKind { kNone, kTag, kCategory };
// Whether a tag or a category refers to a deposit at or below the selected paths (what a delete would remove).
ReferenceKind FindReferenceBelow(ArchiveFileSystem& fs, const std::vector<std::u16string>& selected);

// The delete operation. Every deposit it would remove, those inside selected folders included, is checked
// first: one that a tag or a category refers to stops the whole deletion with 218 or 225 before anything
// goes. Then each path goes with everything below it, and a selected deposit's sidecar with it unless it is
// in `keep` or SidecarStaysBehind; paths that could not be deleted are listed in one message. True when
// everything selected is gone.
bool DeleteSelectedDeposits(ArchiveFileSystem& fs, DepositQuestions& questions, const std::vector<std::u16string>& selected,
                            const std::vector<std::u16string>& keep = {});
// A sidecar stays where it is when a deposit of its folder that is not `leaving` shares it (same name, other
// extension) or a tag or a category refers to it.
bool SidecarStaysBehind(ArchiveFileSystem& fs, const std::u16string& sidecar,
                        const std::set<std::u16string, NoCaseLess>& leaving);

