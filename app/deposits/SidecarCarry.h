#pragma once
// A deposit's XMP sidecar goes where the deposit goes, as it goes with a delete: a rename renames it, a move
// takes a copy to the new place and the move's removal takes the old one.
#include <set>
#include <string>

#include "engine/base/WideString.h"

class ArchiveFileSystem;
struct DepositInfo;

enum class SidecarCarry {
  kNone,    // the deposit has no sidecar of its own to carry (or it keeps the same one)
  kCarried,
  kCopied,  // a deposit that stays shares it or a tag or category refers to it: the old one stays too
  kKept,    // the new place's sidecar exists and is another's: the old one stays where it is, untouched
};

// The deposit `from` was renamed to `to` in its folder.
SidecarCarry RenameSidecarAlong(ArchiveFileSystem& fs, const std::u16string& from, const std::u16string& to);
// The deposit `from` was copied to `to` by a move whose removal takes `moving` (the moved items) next;
// `replaced` says the copy replaced a deposit there, whose own sidecar this one may then replace.
SidecarCarry CopySidecarAlong(ArchiveFileSystem& fs, const std::u16string& from, const std::u16string& to,
                              bool replaced, const std::set<std::u16string, NoCaseLess>& moving);
// A deposit came from elsewhere (another program's transfer) and was written at `to`, replacing one there when
// `replaced`; `sidecar` is its sidecar's bytes and details, written beside it by the same rules (kCarried), or
// not (kKept). Its path and name are set here.
SidecarCarry PlaceSidecarAlong(ArchiveFileSystem& fs, const std::u16string& to, bool replaced,
                               const DepositInfo& sidecar);
