#include "app/sidecar/QuietToolkitParse.h"

#include <iostream>
#include <streambuf>

namespace {
thread_local bool tQuiet = false;

// Stands in for std::cerr's buffer: passes everything on but what a quiet thread writes.
class CQuietThreadsBuffer : public std::streambuf {
 public:
  explicit CQuietThreadsBuffer(std::streambuf* next) : next_(next) {}

 protected:
  int_type overflow(int_type c) override {
    if (tQuiet || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return next_ ? next_->sputc(traits_type::to_char_type(c)) : c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (tQuiet) return n;
    return next_ ? next_->sputn(s, n) : n;
  }
  int sync() override { return tQuiet || !next_ ? 0 : next_->pubsync(); }

 private:
  std::streambuf* next_;
};

void InstallOnce() {
  // Put in place before the first parse, and never taken away: a buffer outlives every stream that uses it.
  static CQuietThreadsBuffer* const buffer = [] {
    auto* made = new CQuietThreadsBuffer(std::cerr.rdbuf());
    std::cerr.rdbuf(made);
    return made;
  }();
  (void)buffer;
}
}  // namespace

CQuietToolkitParse::CQuietToolkitParse() : wasQuiet_(tQuiet) {
  InstallOnce();
  tQuiet = true;
}

CQuietToolkitParse::~CQuietToolkitParse() { tQuiet = wasQuiet_; }
