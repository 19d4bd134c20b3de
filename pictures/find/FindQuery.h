#pragma once
// What one Find All of a find dialog asks: the find text, its four match options and the dialog's own
// choices (the deposit dialog's scope, the picture dialog's fields, the XMP dialog's properties, the period).
#include <array>
#include <cstddef>
#include <string>

#include "app/text/TextMatcher.h"
#include "pictures/find/FindPeriod.h"

enum FindScope : int { kFindScopeDeposits = 0, kFindScopeTags = 1, kFindScopeCategories = 2 };

inline constexpr size_t kPictureFieldCount = 17;
inline constexpr size_t kFindXmpPropertyCount = 26;

struct FindQuery {
  std::u16string text;
  MatchOptions options;
  int scope = kFindScopeDeposits;
  // In the order of the dialogs' check boxes (PictureFields.h, XmpProperties.h).
  std::array<bool, kPictureFieldCount> pictureFields{};
  std::array<bool, kFindXmpPropertyCount> xmpProperties{};
  FindPeriod period;
};
