/*
 * Asks GIO for a file's content type and turns it into a description or a bitmap. Both public
 * functions query the file anew on each call through ContentType, whose empty result is the common
 * signal that no type was found; they then fall back to an empty string or to the bundled archive
 * icon.
 */
#include "app/archiveinfo/wx/ArchiveFileShell.h"

#include <gio/gio.h>
#include <wx/artprov.h>

#include "platform/wx/ImageBuilder.h"
#include "resources/resource.h"

namespace {
std::string ContentType(const std::string& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autoptr(GFileInfo) info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  const char* type = info ? g_file_info_get_content_type(info) : nullptr;
  return type ? type : "";
}
}  // namespace

wxString GetShellTypeName(const std::string& path) {
  const std::string type = ContentType(path);
  if (type.empty()) return {};
  g_autofree char* description = g_content_type_get_description(type.c_str());
  return description ? wxString::FromUTF8(description) : wxString();
}

wxBitmap GetArchiveFileIcon(const std::string& path, int size) {
  const std::string type = ContentType(path);
  if (!type.empty()) {
    g_autoptr(GIcon) icon = g_content_type_get_icon(type.c_str());
    // Only a themed icon carries names that can be looked up as art ids; another kind of GIcon
    // falls through to the resource icon.
    if (icon && G_IS_THEMED_ICON(icon)) {
      // The theme's names from the most to the least particular; GTK's art provider takes them as ids.
      for (const char* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); name && *name; ++name) {
        wxBitmap bitmap = wxArtProvider::GetBitmap(wxString::FromUTF8(*name), wxART_OTHER, wxSize(size, size));
        if (bitmap.IsOk()) return bitmap;
      }
    }
  }
  // The bitmap stays invalid when the resource icon cannot be loaded either, so callers must test
  // IsOk.
  wxBitmap bitmap;
  const wxIcon icon = LoadResIcon(IDI_ARCHIVE, size);
  if (icon.IsOk()) bitmap.CopyFromIcon(icon);
  return bitmap;
}
