#pragma once
#include <string>
#include <string_view>

// The sidecar deposit that holds a deposit's XMP packet: the extension (after a "." that follows the last
// "\") replaced by ".xmp", or ".xmp" appended. Only "\" separates here, as in archive paths.
std::u16string MakeSidecarName(std::u16string_view depositPath);
