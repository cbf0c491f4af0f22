#include "os/dynamic_library/dynamic_library.h"

#include <dlfcn.h>

namespace zuvo::os {

base::Result<std::unique_ptr<DynamicLibrary>> DynamicLibrary::open(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    return base::fail("not_found", "no library file " + path.string());
  }
  // RTLD_LOCAL: the library's symbols never stand in for ours or another library's.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    return base::fail("load_failed", reason != nullptr ? reason : "the loader gave no reason");
  }
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, path));
}

DynamicLibrary::~DynamicLibrary() { ::dlclose(handle_); }

void* DynamicLibrary::symbol(const std::string& name) const {
  return ::dlsym(handle_, name.c_str());
}

}  // namespace zuvo::os
