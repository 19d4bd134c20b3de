/*
 * Turns a picture deposit's bytes into a picture, choosing the decoder by the path's extension and
 * giving null as soon as a step fails.
 */
#include "engine/details/DepositImage.h"

#include "engine/details/PictureTypes.h"
#include "imaging/PictureCodec.h"

std::unique_ptr<CPicture> DecodeDepositImage(std::u16string_view depositPath, const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0) return nullptr;
  const int type = ImageTypeFromExtension(depositPath);
  if (type == 0) return nullptr;
  auto picture = std::make_unique<CPicture>();
  if (!DecodePicture(type, data, size, *picture)) return nullptr;
  return picture;
}
