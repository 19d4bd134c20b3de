#include "imaging/ProfileFit.h"

#include <cstring>
#include <vector>

#include "imaging/JpegCodec.h"
#include "imaging/MetadataSegments.h"
#include "imaging/PictureFormat.h"
#include "imaging/TiffCodec.h"

bool WritesGreyPixels(const CPicture& picture, int format) {
  switch (format) {
    case kFormatJpeg: return JpegWritesGrey(picture);
    // The first directory, which holds the profile, is the first page's.
    case kFormatTiff: return TiffWritesGrey(picture.GetFrameCount() > 1 ? picture.Frames().front() : picture);
    default: return false;  // PNG writes grey pictures with a palette, which takes an RGB profile
  }
}

bool ProfileFitsPixels(const CPicture& picture, int format) {
  const std::vector<uint8_t> profile = IccProfile(picture.RawSegments());
  if (profile.size() < 20) return false;
  const char* space = WritesGreyPixels(picture, format) ? "GRAY" : "RGB ";
  return std::memcmp(profile.data() + 16, space, 4) == 0;
}
