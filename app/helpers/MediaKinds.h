#pragma once
// Which archive entries the lists and find dialogs show: the special deposits and the media kinds.
#include <array>
#include <cstdint>
#include <string_view>

// The show settings by kind, in this order (settings "ShowPicture" ... "ShowOther").
enum MediaKind { kKindPicture, kKindVideo, kKindAudio, kKindXmp, kKindPsd, kKindOther, kMediaKindCount };
using ShowKinds = std::array<int32_t, kMediaKindCount>;
inline constexpr ShowKinds kDefaultShowKinds = {1, 1, 1, 0, 1, 1};

// The root "\" and, in any folder and without case, the item-detail, tag and category deposits.
bool IsSpecialDeposit(std::u16string_view path);

// The kind of the path's extension (from its last ".", without case).
MediaKind MediaKindOf(std::u16string_view path);
// False for every item-detail deposit; otherwise the show setting of the path's kind.
bool IsShownKind(std::u16string_view path, const ShowKinds& showKinds);

bool IsPictureExtension(std::u16string_view path);
bool IsVideoExtension(std::u16string_view path);
