// picture_convert [--allow-truncated] IN OUT: decodes IN with the picture library by its extension and encodes OUT
// by its extension; for checking files by hand and reproducing decoder findings. Exits 1 with the error on
// failure, and on a cut input that decodes only in part unless --allow-truncated writes what there is.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "imaging/ImageTypeTable.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"
#include "imaging/PictureRows.h"
#include "imaging/PnmCodec.h"

namespace {

int FormatOf(const std::string& path) {
  // Only the extension's letters matter, and they are ASCII.
  return GetPictureFormatFromPath(std::u16string(path.begin(), path.end()));
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "picture_convert: %s\n", text.c_str());
  return 1;
}

// The input file mapped into memory, read only.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
      void* base = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (base != MAP_FAILED) {
        m_data = static_cast<const uint8_t*>(base), m_size = size_t(info.st_size);
        ::madvise(base, m_size, MADV_SEQUENTIAL);
      }
    }
    m_opened = true;
    ::close(fd);
  }
  ~MappedFile() {
    if (m_data != nullptr) ::munmap(const_cast<uint8_t*>(m_data), m_size);
  }
  bool Opened() const { return m_opened; }
  const uint8_t* Data() const { return m_data; }
  size_t Size() const { return m_size; }

 private:
  bool m_opened = false;
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

// A decoded picture that is incomplete is refused unless allowed; allowed, it is named.
bool AcceptWarning(const std::string& in, bool allowTruncated) {
  if (GetPictureError().empty()) return true;
  if (!allowTruncated) {
    Fail(in + ": " + GetPictureError() + " (--allow-truncated writes it anyway)");
    return false;
  }
  std::fprintf(stderr, "picture_convert: %s: %s\n", in.c_str(), GetPictureError().c_str());
  return true;
}

// A few rows of a large picture per write: the calls cost little, and the two buffers stay small beside what
// the JPEG library itself holds (about 170 KiB for 6000 pixels a row).
constexpr size_t kFileBuffer = 32 << 10;

// JPEG and PNG to PNM go row by row from the input to the output, never holding the picture; `decode` feeds
// the writer.
int ConvertRows(const std::string& in, const std::string& out, bool allowTruncated,
                const std::function<bool(CPnmRowWriter&)>& decode) {
  std::FILE* target = std::fopen(out.c_str(), "wb");
  if (target == nullptr) return Fail(out + ": cannot be written");
  std::vector<char> buffer(kFileBuffer);
  std::setvbuf(target, buffer.data(), _IOFBF, buffer.size());
  CPnmRowWriter writer(target);
  const bool decoded = decode(writer);
  const std::string error = GetPictureError();
  const bool accepted = decoded && AcceptWarning(in, allowTruncated);
  const bool written = std::fflush(target) == 0 && !std::ferror(target);
  std::fclose(target);
  if (!decoded || !accepted || !written) {
    std::remove(out.c_str());
    if (!decoded) return Fail(in + ": " + error);
    return accepted ? Fail(out + ": write error") : 1;
  }
  std::printf("%s -> %s\n", in.c_str(), out.c_str());
  return 0;
}

// A JPEG is read as it decodes: neither the file nor the picture is ever held whole.
int ConvertRowsFromFile(const std::string& in, int inFormat, const std::string& out, bool allowTruncated) {
  std::FILE* source = std::fopen(in.c_str(), "rbe");
  if (source == nullptr) return Fail(in + ": cannot be opened");
  std::vector<char> buffer(kFileBuffer);
  std::setvbuf(source, buffer.data(), _IOFBF, buffer.size());
  const int status = ConvertRows(in, out, allowTruncated,
                                 [&](CPnmRowWriter& writer) { return DecodePictureRows(inFormat, source, writer); });
  std::fclose(source);
  return status;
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
  if (outFormat == kFormatPnm && CanDecodeRowsFromFile(inFormat))
    return ConvertRowsFromFile(in, inFormat, out, allowTruncated);
  const MappedFile file(in);
  if (!file.Opened()) return Fail(in + ": cannot be opened");
  if (outFormat == kFormatPnm && CanDecodeRows(inFormat, file.Data(), file.Size())) {
    return ConvertRows(in, out, allowTruncated, [&](CPnmRowWriter& writer) {
      return DecodePictureRows(inFormat, file.Data(), file.Size(), writer);
    });
  }
  CPicture picture;
  if (!DecodePicture(inFormat, file.Data(), file.Size(), picture)) return Fail(in + ": " + GetPictureError());
  if (!AcceptWarning(in, allowTruncated)) return 1;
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
