/*
 * Reads and writes the values of the XMP tab as plain text in an Exempi object, driven by a table
 * of properties. For a row, StoredAs first chooses between the row's own property and the
 * alternative one; TextOf then flattens what is stored into one text, or StoreText turns a text
 * back into the stored form. The table index identifies a row throughout: AddXmpRows puts it into
 * the row, and the row accessors take it back. No text is kept here, so a read gives the object's
 * present state.
 */
#include "pictures/properties/XmpProperties.h"

#include <cstring>
#include <memory>

#include <exempi/xmpconsts.h>

#include "engine/base/WideString.h"
#include "pictures/properties/PropertyRows.h"
#include "pictures/properties/RowGroup.h"
#include "platform/LanguageLibrary.h"
#include "resources/resource.h"

namespace {
constexpr char kXmpMM[] = "http://ns.adobe.com/xap/1.0/mm/";
// StoreText steps over this separator by a fixed 2, so its length and that step must change
// together.
constexpr char16_t kArraySeparator[] = u"; ";
constexpr char kIptcExtension[] = "http://iptc.org/std/Iptc4xmpExt/2008-02-29/";

// What the writers of real files store instead of the rows that name IPTC Core's location and headline
// and XMP Rights' owner.
constexpr XmpWrittenAs kPhotoshopCity{NS_PHOTOSHOP, "City", XmpForm::kSimple};
constexpr XmpWrittenAs kPhotoshopState{NS_PHOTOSHOP, "State", XmpForm::kSimple};
constexpr XmpWrittenAs kPhotoshopCountry{NS_PHOTOSHOP, "Country", XmpForm::kSimple};
constexpr XmpWrittenAs kPhotoshopHeadline{NS_PHOTOSHOP, "Headline", XmpForm::kSimple};
constexpr XmpWrittenAs kExtensionEvent{kIptcExtension, "Event", XmpForm::kLanguageAlternative};
constexpr XmpWrittenAs kRightsOwner{NS_XAP_RIGHTS, "Owner", XmpForm::kBag};

struct XmpStringDeleter {
  void operator()(XmpStringPtr s) const { xmp_string_free(s); }
};
using XmpString = std::unique_ptr<std::remove_pointer_t<XmpStringPtr>, XmpStringDeleter>;

const XmpProperty* Find(const char* ns, const char* name) {
  for (const XmpProperty& p : kXmpProperties)
    if (std::strcmp(p.ns, ns) == 0 && std::strcmp(p.name, name) == 0) return &p;
  return nullptr;
}

// A property the table lacks counts as simple, so a new value for it is stored as plain text.
XmpForm FormOf(const char* ns, const char* name) {
  const XmpProperty* p = Find(ns, name);
  return p ? p->form : XmpForm::kSimple;
}

// False with `failed` set when the toolkit reported an error rather than an absent property.
bool Absent(bool* failed) {
  if (xmp_get_error() != 0 && failed) *failed = true;
  return false;
}
}  // namespace

// The order here is the display order and the index is the row's number. Entries of one group must
// stay adjacent, because the pane opens a new category whenever the caption changes. The count
// must match kXmpPropertyCount: with fewer entries the rest would have null names, which Find
// would pass to strcmp. Rows 7 and 16 can both show Photoshop's City, the first through its
// alternative.
const XmpProperty kXmpProperties[kXmpPropertyCount] = {
    {IDS_DUBLIN_CORE, nullptr, IDS_TITLE, NS_DC, "title", XmpForm::kLanguageAlternative},
    {IDS_DUBLIN_CORE, nullptr, IDS_DESCRIPTION, NS_DC, "description", XmpForm::kLanguageAlternative},
    {IDS_DUBLIN_CORE, nullptr, IDS_SOURCE, NS_DC, "source", XmpForm::kSimple},
    {IDS_DUBLIN_CORE, nullptr, IDS_IDENTIFIER, NS_DC, "identifier", XmpForm::kSimple},
    {IDS_DUBLIN_CORE, nullptr, IDS_LANGUAGE, NS_DC, "language", XmpForm::kBag},
    {IDS_DUBLIN_CORE, nullptr, IDS_PUBLISHER, NS_DC, "publisher", XmpForm::kBag},
    {IDS_IPTC_FOR_XMP_CORE, nullptr, IDS_LOCATION, NS_IPTC4XMP, "Location", XmpForm::kSimple},
    {IDS_IPTC_FOR_XMP_CORE, nullptr, IDS_CITY, NS_IPTC4XMP, "City", XmpForm::kSimple, &kPhotoshopCity},
    {IDS_IPTC_FOR_XMP_CORE, nullptr, IDS_PROVINCE_STATE, NS_IPTC4XMP, "ProvinceState", XmpForm::kSimple, &kPhotoshopState},
    {IDS_IPTC_FOR_XMP_CORE, nullptr, IDS_COUNTRY, NS_IPTC4XMP, "Country", XmpForm::kSimple, &kPhotoshopCountry},
    {IDS_IPTC_FOR_XMP_CORE, nullptr, IDS_HEADLINE, NS_IPTC4XMP, "Headline", XmpForm::kSimple, &kPhotoshopHeadline},
    {IDS_IPTC_FOR_XMP_CORE, nullptr, IDS_EVENT, NS_IPTC4XMP, "Event", XmpForm::kSimple, &kExtensionEvent},
    {0, u"Photoshop", IDS_AUTHOR, NS_PHOTOSHOP, "Author", XmpForm::kSimple},
    {0, u"Photoshop", IDS_COPYRIGHT, NS_PHOTOSHOP, "Copyright", XmpForm::kSimple},
    {0, u"Photoshop", IDS_CREDIT, NS_PHOTOSHOP, "Credit", XmpForm::kSimple},
    {0, u"Photoshop", IDS_SOURCE, NS_PHOTOSHOP, "Source", XmpForm::kSimple},
    {0, u"Photoshop", IDS_CITY, NS_PHOTOSHOP, "City", XmpForm::kSimple},
    {0, u"Photoshop", IDS_COUNTRY, NS_PHOTOSHOP, "Country", XmpForm::kSimple},
    {0, u"XMP", IDS_CREATE_DATE, NS_XAP, "CreateDate", XmpForm::kSimple},
    {0, u"XMP", IDS_MODIFY_DATE, NS_XAP, "ModifyDate", XmpForm::kSimple},
    {0, u"XMP", IDS_METADATA_DATE, NS_XAP, "MetadataDate", XmpForm::kSimple},
    {0, u"XMP", IDS_LABEL, NS_XAP, "Label", XmpForm::kSimple},
    {0, u"XMP", IDS_RATING, NS_XAP, "Rating", XmpForm::kSimple},
    {0, u"XMP Rights", IDS_USAGE_TERMS, NS_XAP_RIGHTS, "UsageTerms", XmpForm::kSimple},
    {0, u"XMP Rights", IDS_OWNER, NS_XAP_RIGHTS, "OwnerName", XmpForm::kSimple, &kRightsOwner},
    {0, u"XMP Rights", IDS_WEB_STATEMENT, NS_XAP_RIGHTS, "WebStatement", XmpForm::kSimple},
    {0, u"XMP MM", IDS_DOCUMENT_ID, kXmpMM, "DocumentID", XmpForm::kSimple},
    {0, u"XMP MM", IDS_INSTANCE_ID, kXmpMM, "InstanceID", XmpForm::kSimple},
    {0, u"XMP MM", IDS_ORIGINAL_DOCUMEN_ID, kXmpMM, "OriginalDocumentID", XmpForm::kSimple},
    {0, u"XMP MM", IDS_VERSION_ID, kXmpMM, "VersionID", XmpForm::kSimple},
    {0, u"XMP MM", IDS_DERIVED_FROM, kXmpMM, "DerivedFrom", XmpForm::kSimple},
};

namespace {
// The property as the toolkit holds it, read as `form` says a language alternative is read.
std::u16string TextOf(XmpPtr xmp, const char* ns, const char* name, XmpForm form, bool* failed) {
  // Cleared first, so that a flag left from the caller's earlier read does not count for this one.
  if (failed) *failed = false;
  if (!xmp) return {};
  XmpString value(xmp_string_new());
  XmpString lang(xmp_string_new());
  uint32_t options = 0;
  if (form == XmpForm::kLanguageAlternative) {
    // A title held in another form than an alternative is read as what it is, below.
    if (xmp_get_localized_text(xmp, ns, name, "", "x-default", lang.get(), value.get(), &options))
      return Utf8ToUtf16(xmp_string_cstr(value.get()));
  }
  if (!xmp_get_property(xmp, ns, name, value.get(), &options)) {
    Absent(failed);
    return {};
  }
  // A structure has no single text; this is not reported as a failure.
  if (options & XMP_PROP_VALUE_IS_STRUCT) return {};
  if (!(options & XMP_PROP_VALUE_IS_ARRAY)) return Utf8ToUtf16(xmp_string_cstr(value.get()));
  std::u16string joined;
  // XMP array items count from 1, and the first index the toolkit does not give ends the loop.
  // Items "en" and "de" become "en; de"; an item that is itself an array or a structure is left
  // out.
  for (int32_t index = 1;; ++index) {
    uint32_t itemOptions = 0;
    if (!xmp_get_array_item(xmp, ns, name, index, value.get(), &itemOptions)) break;
    if (itemOptions & XMP_PROP_COMPOSITE_MASK) continue;
    if (!joined.empty()) joined += kArraySeparator;
    joined += Utf8ToUtf16(xmp_string_cstr(value.get()));
  }
  return joined;
}

// What the object already holds weighs more than `form`: an existing array stays an array and an
// existing plain value stays plain, while `form` decides how an absent property is created.
bool StoreText(XmpPtr xmp, const char* ns, const char* name, XmpForm form, std::u16string_view text) {
  if (!xmp) return false;
  const std::string utf8 = Utf16ToUtf8(text);
  XmpString value(xmp_string_new());
  uint32_t options = 0;
  const bool exists = xmp_get_property(xmp, ns, name, value.get(), &options);
  // A failed read without an error means the property is absent; with an error, stop before
  // anything is changed.
  if (!exists && xmp_get_error() != 0) return false;
  // Clearing a property that is not there counts as success.
  if (utf8.empty()) return !exists || xmp_delete_property(xmp, ns, name);
  // A property that exists in another form than a language alternative goes on to the branches
  // below.
  if (form == XmpForm::kLanguageAlternative && (!exists || (options & XMP_PROP_ARRAY_IS_ALTTEXT)))
    return xmp_set_localized_text(xmp, ns, name, "", "x-default", utf8.c_str(), 0);
  const bool array = exists ? (options & XMP_PROP_VALUE_IS_ARRAY) != 0 : form == XmpForm::kBag;
  // An existing structure is refused here rather than replaced by a text.
  if (!array) return (!exists || !(options & XMP_PROP_COMPOSITE_MASK)) && xmp_set_property(xmp, ns, name, utf8.c_str(), 0);
  // Keeps the kind of the existing array, such as an ordered one; a new array gets the plain array
  // flag.
  const uint32_t arrayForm = exists ? options & XMP_PROP_ARRAY_FORM_MASK : uint32_t(XMP_PROP_VALUE_IS_ARRAY);
  // The old items go first because the loop appends: storing "a; b" over a held "a" would
  // otherwise leave three items.
  bool ok = !exists || xmp_delete_property(xmp, ns, name);
  // For "a; b" the first pass finds the separator at 1, stores "a" and sets `start` to 3; the
  // second finds none, stores "b" and sets `start` to 6, past the size of 4. Empty pieces, as
  // after a trailing separator, are not stored.
  for (size_t start = 0; ok && start <= text.size();) {
    size_t end = text.find(kArraySeparator, start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::string item = Utf16ToUtf8(text.substr(start, end - start));
    if (!item.empty()) ok = xmp_append_array_item(xmp, ns, name, arrayForm, item.c_str(), 0);
    start = end + 2;
  }
  return ok;
}

// Asks for presence, not content: a property with an empty value is held too. A null object holds
// nothing.
bool Holds(XmpPtr xmp, const char* ns, const char* name) {
  XmpString value(xmp_string_new());
  uint32_t options = 0;
  return xmp && xmp_get_property(xmp, ns, name, value.get(), &options);
}

// The property a row stands for in this object: its own when the object holds it, else the writers' one
// (when the row has one) when the object holds that or `forNewValue`.
const XmpWrittenAs* StoredAs(XmpPtr xmp, int row, bool forNewValue) {
  // `row` must be a valid table index, as it is not checked here. A null result tells the caller
  // to use the row's own property.
  const XmpProperty& p = kXmpProperties[row];
  if (!p.writtenAs || Holds(xmp, p.ns, p.name)) return nullptr;
  return forNewValue || Holds(xmp, p.writtenAs->ns, p.writtenAs->name) ? p.writtenAs : nullptr;
}
}  // namespace

// This accessor and SetXmpPropertyText take exactly the property named and ignore any alternative
// the table gives for it.
std::u16string GetXmpPropertyText(XmpPtr xmp, const char* ns, const char* name, bool* failed) {
  return TextOf(xmp, ns, name, FormOf(ns, name), failed);
}

bool SetXmpPropertyText(XmpPtr xmp, const char* ns, const char* name, std::u16string_view text) {
  return StoreText(xmp, ns, name, FormOf(ns, name), text);
}

std::u16string GetXmpRowText(XmpPtr xmp, int row, bool* failed) {
  if (const XmpWrittenAs* other = StoredAs(xmp, row, false)) return TextOf(xmp, other->ns, other->name, other->form, failed);
  const XmpProperty& p = kXmpProperties[row];
  return TextOf(xmp, p.ns, p.name, p.form, failed);
}

bool SetXmpRowText(XmpPtr xmp, int row, std::u16string_view text) {
  // Clearing a row whose two properties are both absent needs no alternative: StoreText then finds
  // nothing to delete under the row's own name and succeeds.
  if (const XmpWrittenAs* other = StoredAs(xmp, row, !text.empty()))
    return StoreText(xmp, other->ns, other->name, other->form, text);
  const XmpProperty& p = kXmpProperties[row];
  return StoreText(xmp, p.ns, p.name, p.form, text);
}

void AddXmpRows(std::vector<PropertyRow>& rows, XmpPtr xmp, bool editable) {
  for (int k = 0; k < kXmpPropertyCount; ++k) {
    const XmpProperty& p = kXmpProperties[k];
    PropertyRow row;
    row.tab = PropertyTab::kXmp;
    row.group = p.groupId ? rows::T(p.groupId) : std::u16string(p.groupText);
    row.label = rows::T(p.labelId);
    // A null object or a refused read gives an empty value here, and the row is still added.
    row.value = GetXmpRowText(xmp, k);
    row.description = row.label;
    row.editable = editable;
    // Lets an edit find the property again from the row alone.
    row.xmpProperty = k;
    rows.push_back(std::move(row));
  }
}
