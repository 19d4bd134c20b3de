#pragma once
// A codec's shared library opened when its type is first read or written, not at program start: most runs touch
// only JPEG and PNG, and every library mapped at start costs each process its pages and relocations.
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class CCodecLibrary {
 public:
  explicit CCodecLibrary(const char* soname) : m_soname(soname) {}
  CCodecLibrary(const CCodecLibrary&) = delete;
  CCodecLibrary& operator=(const CCodecLibrary&) = delete;

  // Opens the library once and finds every function registered for it; false with "<format>: the library
  // <soname> cannot be loaded: <why>" as the thread's picture error when it is missing. The isolated decoders
  // call it before their child starts, so a child never runs the dynamic loader.
  bool Require(const char* format);
  // `slot` receives the address of `name` when the library opens (null when missing); only before it opens.
  void Register(const char* name, void** slot) { m_symbols.emplace_back(name, slot); }
  // Opens the library once; true when it is open.
  bool Open();

 private:
  const char* m_soname;
  std::once_flag m_once;
  void* m_handle = nullptr;
  std::string m_why;
  std::vector<std::pair<const char*, void**>> m_symbols;
};

// The libraries opened on demand, one each.
CCodecLibrary& TiffLibrary();
CCodecLibrary& RawLibrary();
CCodecLibrary& WmfLibrary();
CCodecLibrary& FontconfigLibrary();
CCodecLibrary& MngLibrary();

namespace codec {

// One function of an on-demand library, registered with it at start and found when it opens.
template <typename Function>
class LibraryFunction {
 public:
  LibraryFunction(CCodecLibrary& library, const char* name) : m_library(library) { library.Register(name, &m_address); }
  Function Get() {
    m_library.Open();
    return reinterpret_cast<Function>(m_address);
  }

 private:
  CCodecLibrary& m_library;
  void* m_address = nullptr;
};

template <typename T>
T Zero() {
  if constexpr (!std::is_void_v<T>) return T{};
}

}  // namespace codec

// Defines `name` with the declared parameters as a call into `library`. A missing library makes it return its
// type's zero (null, 0, false), as the library's own calls do on failure; the codecs ask Require first and
// report the missing library themselves.
#define COFRIX_LIBRARY_CALL(library, result, name, parameters, arguments)           \
  namespace {                                                                       \
  codec::LibraryFunction<decltype(&name)> name##_in_library(library(), #name);      \
  }                                                                                 \
  extern "C" result name parameters {                                               \
    const auto real = name##_in_library.Get();                                      \
    if (real == nullptr) return codec::Zero<result>();                              \
    return real arguments;                                                          \
  }
