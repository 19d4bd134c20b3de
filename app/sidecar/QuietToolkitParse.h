#pragma once
// Exempi writes the reason of every failed parse to std::cerr, hundreds of lines in one search, where no user
// reads them: while one of these lives, what its thread writes to std::cerr goes nowhere. Other threads' output
// passes as before. The failure itself still reaches the caller as the parse's answer.
class CQuietToolkitParse {
 public:
  CQuietToolkitParse();
  ~CQuietToolkitParse();
  CQuietToolkitParse(const CQuietToolkitParse&) = delete;
  CQuietToolkitParse& operator=(const CQuietToolkitParse&) = delete;

 private:
  bool wasQuiet_;
};
