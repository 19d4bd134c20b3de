#include "browsers/models/NameCollation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <memory>

#include "browsers/models/AsciiCollation.h"

namespace {

struct CollatorCloser {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};

// One collator per thread, for the locale of the environment; null when ICU cannot make one.
UCollator* Collator() {
  thread_local std::unique_ptr<UCollator, CollatorCloser> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* made = ucol_open(uloc_getDefault(), &status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      made = ucol_open("", &status);
    }
    if (made && U_SUCCESS(status)) ucol_setStrength(made, UCOL_TERTIARY);
    return std::unique_ptr<UCollator, CollatorCloser>(U_SUCCESS(status) ? made : nullptr);
  }();
  return collator.get();
}

// Its ASCII weights, read when first asked for.
const AsciiCollation& CollatorAscii() {
  thread_local const AsciiCollation ascii(Collator());
  return ascii;
}

int CompareUnits(std::u16string_view a, std::u16string_view b) { return a.compare(b) < 0 ? -1 : a == b ? 0 : 1; }

}  // namespace

int CompareNamesCollated(std::u16string_view a, std::u16string_view b) {
  UCollator* collator = Collator();
  if (!collator) return CompareUnits(a, b);
  const UCollationResult result = ucol_strcoll(collator, reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                                               reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()));
  if (result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
  // Names the collation calls equal still have one order, so a sort is the same every time.
  return CompareUnits(a, b);
}

void AppendCollationKey(std::u16string_view name, std::string& out) {
  if (UCollator* collator = Collator()) AppendCollationKey(collator, name, out);
}

void AppendCollationKey(const UCollator* collator, std::u16string_view name, std::string& out) {
  const size_t start = out.size();
  out.resize(start + name.size() * 4 + 16);
  for (;;) {
    const int32_t room = int32_t(out.size() - start);
    const int32_t needed = ucol_getSortKey(collator, reinterpret_cast<const UChar*>(name.data()), int32_t(name.size()),
                                           reinterpret_cast<uint8_t*>(out.data() + start), room);
    if (needed <= room) {
      out.resize(start + (needed > 0 ? size_t(needed) - 1 : 0));  // the key's own terminator goes
      return;
    }
    out.resize(start + size_t(needed));
  }
}

const AsciiCollation* AsciiCollationKeys() {
  const AsciiCollation& ascii = CollatorAscii();
  return ascii.Usable() ? &ascii : nullptr;
}
