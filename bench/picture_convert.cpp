// picture_convert [--allow-truncated] IN OUT: decodes IN with the picture library by its extension and encodes OUT
// by its extension; for checking files by hand and reproducing decoder findings. Exits 1 with the error on
// failure, and on a cut input that decodes only in part unless --allow-truncated writes what there is.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/ImageTypeTable.h"
#include "imaging/PictureCodec.h"

namespace {

int FormatOf(const std::string& path) {
  // Only the extension's letters matter, and they are ASCII.
  return GetPictureFormatFromPath(std::u16string(path.begin(), path.end()));
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "picture_convert: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool allowTruncated = argc == 4 && std::string(argv[1]) == "--allow-truncated";
  if (argc != 3 && !allowTruncated) {
    std::fprintf(stderr, "usage: picture_convert [--allow-truncated] IN OUT\n");
    return 2;
  }
  const std::string in = argv[argc - 2], out = argv[argc - 1];
  const int inFormat = FormatOf(in), outFormat = FormatOf(out);
  if (!CanDecodeFormat(inFormat)) return Fail(in + ": no decoder for this extension");
  if (!CanEncodeFormat(outFormat)) return Fail(out + ": no encoder for this extension");
  std::ifstream file(in, std::ios::binary);
  if (!file) return Fail(in + ": cannot be opened");
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  if (file.bad()) return Fail(in + ": read error");
  CPicture picture;
  if (!DecodePicture(inFormat, bytes.data(), bytes.size(), picture)) return Fail(in + ": " + GetPictureError());
  // A decode that succeeded with a warning: the picture is incomplete.
  if (!GetPictureError().empty()) {
    if (!allowTruncated) return Fail(in + ": " + GetPictureError() + " (--allow-truncated writes it anyway)");
    std::fprintf(stderr, "picture_convert: %s: %s\n", in.c_str(), GetPictureError().c_str());
  }
  std::vector<uint8_t> encoded;
  if (!EncodePicture(picture, outFormat, encoded)) return Fail(out + ": " + GetPictureError());
  std::ofstream target(out, std::ios::binary | std::ios::trunc);
  target.write(reinterpret_cast<const char*>(encoded.data()), std::streamsize(encoded.size()));
  target.close();
  if (!target) {
    std::remove(out.c_str());
    return Fail(out + ": write error");
  }
  std::printf("%s: %u x %u, %u bits per pixel -> %s, %zu bytes\n", in.c_str(), picture.GetWidth(),
              picture.GetHeight(), picture.GetBpp(), out.c_str(), encoded.size());
  return 0;
}
