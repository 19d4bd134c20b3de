#include "imaging/CodecLibrary.h"

#include <dlfcn.h>

#include "imaging/CodecSupport.h"

bool CCodecLibrary::Open() {
  std::call_once(m_once, [this] {
    // Local: the library's names stay out of the program's, so nothing else binds to them by chance.
    m_handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
      const char* why = ::dlerror();
      m_why = why != nullptr ? why : "not found";
      return;
    }
    for (auto& [name, slot] : m_symbols) *slot = ::dlsym(m_handle, name);
  });
  return m_handle != nullptr;
}

bool CCodecLibrary::Require(const char* format) {
  if (Open()) return true;
  return codec::Fail(format, std::string("the library ") + m_soname + " cannot be loaded: " + m_why);
}
