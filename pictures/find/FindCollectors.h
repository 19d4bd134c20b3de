#pragma once
// The searches of the three find dialogs over the open archive, without a window. Each compiles the find
// text once, walks the folder tree in place in the archive's order of full paths, and tests `cancel` before
// every deposit (or tag or category entry). They run on the thread that holds the engine.
#include <atomic>

#include "pictures/find/FindOutcome.h"
#include "pictures/find/FindQuery.h"

class ArchiveFileSystem;

// Find Deposit: by scope, the full paths of the deposits, the deposit names of the tag entries, or the
// category paths of the category references.
FindOutcome CollectDepositHits(ArchiveFileSystem& fs, const FindQuery& query, const std::atomic<bool>& cancel);
// Find Picture: the deposits whose path matches, or the JPEGs (by the engine's JPEG extensions, within the
// period, with item details) one of whose checked EXIF or IPTC fields contains the find text as typed. Only
// the segments before the image data are read; no pixel is decoded.
FindOutcome CollectPictureHits(ArchiveFileSystem& fs, const FindQuery& query, const std::atomic<bool>& cancel);
// Find XMP: the ".xmp" sidecar deposits whose path matches, or (within the period) one of whose checked
// properties contains the find text as typed. A sidecar that cannot be read or parsed is tested by its path
// only.
FindOutcome CollectXmpHits(ArchiveFileSystem& fs, const FindQuery& query, const std::atomic<bool>& cancel);
