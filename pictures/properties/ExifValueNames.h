#pragma once
// The words of enumerated EXIF values, for every camera and for the makers whose values differ. Built from
// the language library when made, so they are in the user interface's language of the time.
#include <map>
#include <string>
#include <string_view>
#include <vector>

class ExifValueNames {
 public:
  ExifValueNames();
  // The maker's word for the value when it has one, else the common word, else "other" (string 534).
  // `maker` is compared trimmed of blanks and in upper case, whole: "NIKON CORPORATION" is no maker here.
  std::u16string Name(std::u16string_view maker, std::string_view field, int value) const;

 private:
  using Map = std::map<std::string, std::vector<std::u16string>, std::less<>>;
  Map common_, olympus_, nikon_, casio_, fujifilm_, canon_;
};
