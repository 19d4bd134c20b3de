// picture_properties FILE [SIDECAR]: the properties pane's rows of a disk file, one per line as
// tab, group, label and value separated by tabs; XMP from SIDECAR when given. Exits 1 with the reason when
// the file or the sidecar cannot be read.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <exempi/xmp.h>

#include "app/sidecar/XmpSidecar.h"
#include "bench/ErrorText.h"
#include "engine/base/WideString.h"
#include "engine/details/ItemDetails.h"
#include "imaging/ImageTypeTable.h"
#include "imaging/PictureFormat.h"
#include "pictures/metadata/PictureMetadata.h"
#include "pictures/properties/ExifValueNames.h"
#include "pictures/properties/PictureHeader.h"
#include "pictures/properties/PropertyRows.h"
#include "pictures/properties/XmpProperties.h"
#include "resources/resource.h"

namespace {
int Fail(const std::string& what, const std::string& reason) {
  std::fprintf(stderr, "picture_properties: %s: %s\n", what.c_str(), reason.c_str());
  return 1;
}

// Tabs and line breaks inside a value would split a row into extra fields or lines, so they become
// spaces. Working on bytes is fine in UTF-8, where these codes never occur inside a longer
// character.
std::string Clean(const std::u16string& text) {
  std::string out = Utf16ToUtf8(text);
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: picture_properties FILE [SIDECAR]\n");
    return 2;
  }
  const std::string path = argv[1];
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return Fail(path, std::strerror(errno));
  struct stat st {};
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file);
    return Fail(path, S_ISDIR(st.st_mode) ? "is a folder" : std::strerror(errno));
  }
  archive_bench::LoadBuildLanguageLibrary();
  if (!xmp_init()) return Fail(path, "the XMP toolkit does not start");

  ItemDetailRecord details;
  details.SetSize(static_cast<uint64_t>(st.st_size));
  // stat has no creation time, so the time of the last status change takes its place.
  details.SetCreationTime(static_cast<uint64_t>(st.st_ctime));
  details.SetLastWriteTime(static_cast<uint64_t>(st.st_mtime));
  details.SetLastAccessTime(static_cast<uint64_t>(st.st_atime));
  // Bit 0x01 is added when this process may not write the file, giving 0x21 instead of 0x20.
  details.SetAttributes(static_cast<uint8_t>(0x20 | (access(path.c_str(), W_OK) != 0 ? 0x01 : 0)));

  bool readFailed = false;
  // A short count alone may just mean the end of the file, so only a stream error sets readFailed.
  // The flag stays set across calls and is checked once after all parsing. The reader uses `file`
  // by reference and must not be called after the fclose below.
  const ByteReader read = [&](uint8_t* buffer, uint64_t count, uint64_t offset) -> uint64_t {
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    const size_t got = std::fread(buffer, 1, count, file);
    if (got < count && std::ferror(file)) readFailed = true;
    return got;
  };
  PropertyRows tabs[kPropertyTabCount];
  const std::u16string widePath = Utf8ToUtf16(path);
  PictureHeader header;
  bool havePicture = false;
  if (GetImageTypeFromPath(widePath) != 0) {
    const int format = GetPictureFormatFromPath(widePath);
    ExifRecord record;
    JpegSegments segments;
    // The segments found while reading the metadata are passed on to the header reader. The EXIF,
    // GPS and IPTC rows are added only if the header can be read too.
    if (format == kFormatJpeg && ReadJpegMetadata(read, record, &segments)) {
      havePicture = ReadPictureHeader(format, read, details.Size(), header, &segments);
      if (havePicture) {
        const ExifValueNames names;
        AddExifRows(tabs[1], record.exif, names);
        AddGpsRows(tabs[2], record.gps);
        AddIptcRows(tabs[3], record.iptc);
      }
    } else if (format != kFormatJpeg) {
      // Other formats get only their header, so tabs 1 to 3 stay empty. A JPEG whose metadata
      // reading failed does not come here and is listed as a plain file.
      havePicture = ReadPictureHeader(format, read, details.Size(), header);
    }
  }
  std::fclose(file);
  // Checked before any row is printed, so that a disk error is not mistaken for a picture without
  // metadata.
  if (readFailed) return Fail(path, "read error");
  AddFileRows(tabs[0], widePath, details, havePicture ? &header : nullptr);

  XmpPtr xmp = xmp_new_empty();
  if (argc == 3) {
    struct stat sidecar {};
    if (stat(argv[2], &sidecar) != 0) return Fail(argv[2], std::strerror(errno));
    if (!S_ISREG(sidecar.st_mode)) return Fail(argv[2], "is no file");
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) return Fail(argv[2], std::strerror(errno));
    const std::string packet(std::istreambuf_iterator<char>(in), {});
    // An empty sidecar is accepted and gives the same XMP rows as no sidecar; only content that
    // does not parse is an error.
    if (!packet.empty() && !ParseXmpPacket(xmp, packet)) return Fail(argv[2], "no XMP that can be read");
  }
  AddXmpRows(tabs[4], xmp, false);
  xmp_free(xmp);

  // The names are matched to the tabs by position, so their order must follow the indexes used
  // above: 0 for the file, 1 EXIF, 2 GPS, 3 IPTC and 4 XMP.
  static const uint32_t kTabNames[kPropertyTabCount] = {IDS_FILE, IDS_EXIF, IDS_GPS, IDS_IPTC, IDS_XMP};
  for (int t = 0; t < kPropertyTabCount; ++t)
    for (const PropertyRow& row : tabs[t])
      std::printf("%s\t%s\t%s\t%s\n", Clean(LoadResourceText(kTabNames[t])).c_str(), Clean(row.group).c_str(),
                  Clean(row.label).c_str(), Clean(row.value).c_str());
  xmp_terminate();
  return 0;
}
