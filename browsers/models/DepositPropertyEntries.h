#pragma once
// The property-page entries of a selection of archive paths: the root with the archive file's own times and
// the whole archive's counts, a folder with its subtree's counts, a deposit with its record. A deposit whose
// details are gone is shown by its placeholder record, never as a missing one.
#include <string>
#include <vector>

#include "app/properties/PropertyTexts.h"

class ArchiveFileSystem;

// False when the root is selected and the archive file's times cannot be read (nothing is shown then).
bool GatherDepositPropertyEntries(ArchiveFileSystem& fs, const std::vector<std::u16string>& paths,
                                  std::vector<PropertyEntry>& out);
