#pragma once
// The XMP properties of the XMP tab and their accessors, through Exempi (the caller has called xmp_init()).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <exempi/xmp.h>

enum class XmpForm { kSimple, kLanguageAlternative, kBag };

// Where the writers of real files keep what a row names.
struct XmpWrittenAs {
  const char* ns;
  const char* name;
  XmpForm form;
};

struct XmpProperty {
  uint32_t groupId;          // the group caption's string, or 0 for `groupText`
  const char16_t* groupText;
  uint32_t labelId;
  const char* ns;
  const char* name;
  XmpForm form;              // how a new value is stored; an existing array keeps its own form
  // None, or the property the writers use instead: read when the object lacks the named one, written when
  // the object holds it or lacks both.
  const XmpWrittenAs* writtenAs = nullptr;
};
inline constexpr int kXmpPropertyCount = 31;
extern const XmpProperty kXmpProperties[kXmpPropertyCount];

struct PropertyRow;
// The XMP tab's rows, one per property in table order, with the object's texts.
void AddXmpRows(std::vector<PropertyRow>& rows, XmpPtr xmp, bool editable);

// The property's text: the x-default (else first) alternative of a language alternative, the items of an
// array joined by "; ", the value of a simple property; empty when absent. A structure reads as empty.
// `failed` (when given) says the toolkit refused to read it; the text is then empty.
std::u16string GetXmpPropertyText(XmpPtr xmp, const char* ns, const char* name, bool* failed = nullptr);
// The text of the row `row` of kXmpProperties (its own property or the one the writers use instead), as
// GetXmpPropertyText reads it: the one reading the pane and Find XMP share.
std::u16string GetXmpRowText(XmpPtr xmp, int row, bool* failed = nullptr);
// Stores the row's text under the property the object already holds for it, else under the writers' one.
bool SetXmpRowText(XmpPtr xmp, int row, std::u16string_view text);
// Stores the text, or deletes the property (every alternative of a language alternative) when it is empty.
// An array takes the "; "-separated items. False when the toolkit refused; the object is then unchanged.
bool SetXmpPropertyText(XmpPtr xmp, const char* ns, const char* name, std::u16string_view text);
