#pragma once
// File-dialog filters in wxWidgets' "description|patterns|description|patterns" form, and extension lists.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// One picture type as the file dialogs offer it: "JPG files", "*.jpg;*.jpeg".
struct FileFilterRow {
  std::u16string description;
  std::u16string extensions;  // ";"-separated patterns, each "*" and a dotted extension
  bool readable = false;
  bool writable = false;
};

struct FileDialogFilter {
  std::u16string filter;            // wx form
  uint32_t entries = 0;             // description/pattern pairs in `filter`
  int filterIndex = -1;             // wx (0-based) index of the entry to select, -1 for none
  std::u16string defaultExtension;  // without the dot
};

// The document file types of the program whose dialogs list picture types.
inline constexpr std::u16string_view kPictureDocumentTypes[] = {u"Cofrix.Document", u"Vuzovedad.Document"};

// Appends, for the picture document types only, every row that can be read (open dialog) or written (save
// dialog) in table order. The first pattern of the first row appended gives the default extension and the
// selected entry.
void BuildDocTemplateFilter(FileDialogFilter& filter, std::u16string_view documentFileType,
                            std::span<const FileFilterRow> rows, bool openDialog);

// True when `name` ends in the extension of one pattern of the ";"-separated list (without case); a pattern
// without "." matches every name.
bool MatchExtensionList(std::u16string_view name, std::u16string_view extensionList);
