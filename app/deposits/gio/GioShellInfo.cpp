/*
 * Answers what the desktop knows of a file from GIO, a GTK icon theme and the thumbnail cache
 * folder. Type names and icons start from a content type guessed from the name; the icon is loaded
 * as a pixbuf and converted to a 32-bit picture. Thumbnails are found by a digest of the file's
 * URI and handed out only when the stamp inside the PNG matches the file. The icon theme is shared
 * between callers and used under the mutex, while the cache folder's path stays fixed after
 * construction.
 */
#include "app/deposits/gio/GioShellInfo.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/base/WideString.h"
#include "imaging/Picture.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

namespace {

constexpr int kSmallIcon = 16, kLargeIcon = 128;
// 16 MiB; a larger cache file is refused before a buffer is made for it.
constexpr size_t kMaxThumbnailFile = 16u << 20;

// Owns one C pointer and releases it with `Free`, skipping null. Copies are deleted because two
// owners would free the same pointer twice.
template <class T, void (*Free)(T*)>
struct GPtr {
  T* p = nullptr;
  explicit GPtr(T* value = nullptr) : p(value) {}
  ~GPtr() {
    if (p) Free(p);
  }
  GPtr(const GPtr&) = delete;
  GPtr& operator=(const GPtr&) = delete;
  T* get() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};
// g_free takes an untyped pointer; this gives it the signature the template argument needs.
void FreeChars(gchar* p) { g_free(p); }
using GChars = GPtr<gchar, FreeChars>;

// The bytes 00 00 01 02 give 258. Each byte is widened before its shift, so a first byte of 0x80
// or more does not run into the sign of an int.
uint32_t BigEndian32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// A pixbuf of 8-bit RGB(A) as a 32-bit picture.
std::unique_ptr<CPicture> PictureOfPixbuf(GdkPixbuf* pixbuf) {
  if (!pixbuf || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    return nullptr;
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  // The copy below reads a fourth byte only with alpha, hence the different minimum; further
  // channels are stepped over.
  if (w <= 0 || h <= 0 || channels < (alpha ? 4 : 3)) return nullptr;
  auto picture = std::make_unique<CPicture>();
  if (!picture->Create(uint32_t(w), uint32_t(h), 32)) return nullptr;
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < h; ++y) {
    // Rows start `stride` bytes apart, which can be more than width times channels because of
    // padding. The cast keeps the product out of int range trouble.
    const guchar* in = pixels + size_t(y) * stride;
    uint8_t* out = picture->GetRow(uint32_t(y));
    // The picture takes blue, green, red, alpha, the reverse colour order of the pixbuf; a pixel
    // without alpha becomes opaque.
    for (int x = 0; x < w; ++x, in += channels) {
      *out++ = in[2];
      *out++ = in[1];
      *out++ = in[0];
      *out++ = alpha ? in[3] : 255;
    }
  }
  return picture;
}

std::string DesktopIconTheme() {
  // Stays the answer when there is no screen or the setting is empty.
  std::string name = "Adwaita";
  // GTK's settings belong to the UI thread; the name is read once, where the shell is made.
  if (GdkScreen* screen = gdk_screen_get_default()) {
    gchar* theme = nullptr;
    // g_object_get hands over a copy of the string, which is why it is freed below.
    g_object_get(gtk_settings_get_for_screen(screen), "gtk-icon-theme-name", &theme, nullptr);
    if (theme && *theme) name = theme;
    g_free(theme);
  }
  return name;
}

class GioShellInfo : public ShellInfo {
 public:
  GioShellInfo(const std::string& iconTheme, const std::string& cacheFolder)
      : cacheFolder_(cacheFolder.empty() ? std::string(g_get_user_cache_dir()) + "/thumbnails" : cacheFolder) {
    // GTK allows a custom theme name only on a theme object of one's own, not on the one that
    // belongs to a screen.
    theme_ = gtk_icon_theme_new();
    const std::string name = iconTheme.empty() ? DesktopIconTheme() : iconTheme;
    gtk_icon_theme_set_custom_theme(theme_, name.c_str());
  }
  ~GioShellInfo() override { g_object_unref(theme_); }

  std::u16string TypeName(std::u16string_view name, bool isFolder) override {
    GChars type(ContentType(name, isFolder));
    GChars description(g_content_type_get_description(type.get()));
    return description ? Utf8ToUtf16(description.get()) : std::u16string();
  }

  std::unique_ptr<CPicture> TypeIcon(std::u16string_view name, bool isFolder, bool large) override {
    GChars type(ContentType(name, isFolder));
    GIcon* icon = g_content_type_get_icon(type.get());
    if (!icon) return nullptr;
    const int size = large ? kLargeIcon : kSmallIcon;
    std::unique_ptr<CPicture> picture;
    {
      // The theme is ours alone, not the UI thread's; one caller at a time.
      std::lock_guard<std::mutex> lock(mutex_);
      GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(theme_, icon, size,
                                                         GTK_ICON_LOOKUP_FORCE_SIZE);
      // A type the theme has no icon for gets a generic one; when that is missing too, the result
      // stays null.
      if (!info) info = gtk_icon_theme_lookup_icon(theme_, isFolder ? "folder" : "text-x-generic", size,
                                                   GTK_ICON_LOOKUP_FORCE_SIZE);
      if (info) {
        GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr);
        picture = PictureOfPixbuf(pixbuf);
        // The pixels have been copied by now, so the pixbuf can go. A failed load gives null,
        // which PictureOfPixbuf accepts.
        if (pixbuf) g_object_unref(pixbuf);
        g_object_unref(info);
      }
    }
    g_object_unref(icon);
    return picture;
  }

  std::unique_ptr<CPicture> CachedThumbnail(const std::string& diskPath) override {
    // g_filename_to_uri needs an absolute path.
    if (diskPath.empty() || diskPath[0] != '/') return nullptr;
    GChars uri(g_filename_to_uri(diskPath.c_str(), nullptr, nullptr));
    if (!uri) return nullptr;
    // The cache names its files by the MD5 of the URI in hex, so a URI escaped differently would
    // find nothing.
    GChars digest(g_compute_checksum_for_string(G_CHECKSUM_MD5, uri.get(), -1));
    // The file itself is looked at only when the cache holds something for it, as most files have nothing.
    struct stat st {};
    bool examined = false;
    // The larger picture is tried first; one that is missing, stale or undecodable leaves the turn
    // to the next size.
    for (const char* size : {"x-large", "large"}) {
      std::vector<uint8_t> bytes;
      if (!ReadCacheFile(cacheFolder_ + "/" + size + "/" + digest.get() + ".png", bytes)) continue;
      // A missing file, a symbolic link or anything else but a regular file ends the search. `st`
      // is kept for the second size.
      if (!examined && (::lstat(diskPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) return nullptr;
      examined = true;
      std::string stampUri;
      long long mtime = 0;
      // A thumbnail of an older state of the file, or of another file, is not this file's.
      if (!ReadThumbnailStamp(bytes.data(), bytes.size(), stampUri, mtime) || mtime != st.st_mtime ||
          (!stampUri.empty() && stampUri != uri.get()))
        continue;
      auto picture = std::make_unique<CPicture>();
      if (DecodePicture(kFormatPng, bytes.data(), bytes.size(), *picture)) return picture;
    }
    return nullptr;
  }

 private:
  // The caller frees the result with g_free, so the constant folder type is duplicated too.
  static gchar* ContentType(std::u16string_view name, bool isFolder) {
    if (isFolder) return g_strdup("inode/directory");
    return g_content_type_guess(Utf16ToUtf8(name).c_str(), nullptr, 0, nullptr);
  }

  static bool ReadCacheFile(const std::string& path, std::vector<uint8_t>& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Type and size are taken from the open descriptor, so they describe the very file that is
    // read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              static_cast<uint64_t>(st.st_size) <= kMaxThumbnailFile;
    if (ok) {
      out.resize(static_cast<size_t>(st.st_size));
      size_t got = 0;
      // read may deliver less than was asked for, so it is repeated; an early end or an error
      // leaves `got` short and the file is refused.
      while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      ok = got == out.size();
    }
    ::close(fd);
    return ok;
  }

  std::string cacheFolder_;
  GtkIconTheme* theme_ = nullptr;
  std::mutex mutex_;
};

}  // namespace

// Walks the PNG's chunks, each a 4-byte length, a 4-byte type, the data and a 4-byte checksum,
// which is not verified. True only when a usable modification time was found; `uri` is left empty
// when the picture names none.
bool ReadThumbnailStamp(const uint8_t* data, size_t size, std::string& uri, long long& mtime) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
  bool haveTime = false;
  uri.clear();
  for (size_t at = 8; size - at >= 12;) {
    const uint32_t length = BigEndian32(data + at);
    // With `size` 100 and `at` 8, a length of 80 just fits and 81 is refused. Subtracting rather
    // than adding avoids overflow and keeps `at` from passing `size`.
    if (length > size - at - 12) return false;
    const uint8_t* type = data + at + 4;
    const char* text = reinterpret_cast<const char*>(data + at + 8);
    if (std::memcmp(type, "tEXt", 4) == 0) {
      // A tEXt chunk holds a keyword, a zero byte and the value; one without the zero byte is
      // passed over.
      const void* nul = std::memchr(text, 0, length);
      if (nul) {
        const std::string key(text, static_cast<const char*>(nul));
        const std::string value(static_cast<const char*>(nul) + 1, text + length);
        if (key == "Thumb::MTime") {
          char* end = nullptr;
          errno = 0;
          mtime = std::strtoll(value.c_str(), &end, 10);
          // Both "1700000000" and "1700000000.25" give 1700000000; an empty value, an overflow or
          // a trailing letter does not count as a time.
          haveTime = errno == 0 && end != value.c_str() && (*end == 0 || *end == '.');
        } else if (key == "Thumb::URI") {
          uri = value;
        }
      }
    }
    if (std::memcmp(type, "IEND", 4) == 0) break;
    at += 12 + length;
  }
  return haveTime;
}

std::unique_ptr<ShellInfo> MakeGioShellInfo(const std::string& iconTheme, const std::string& cacheFolder) {
  return std::make_unique<GioShellInfo>(iconTheme, cacheFolder);
}
