#pragma once
// A shared library loaded at run time and its entry points looked up by name (LoadLibrary and
// GetProcAddress on Windows). The library stays loaded while the object lives; entry points
// taken from it must not be used after that. Lookups are thread-safe.

#include <filesystem>
#include <memory>
#include <string>

#include "base/error.h"

namespace zuvo::os {

class DynamicLibrary {
 public:
  // Loads the library file at `path`, resolving all its symbols now. Fails with "not_found"
  // when no such file exists, "load_failed" (with the loader's reason) when it cannot be loaded.
  static base::Result<std::unique_ptr<DynamicLibrary>> open(const std::filesystem::path& path);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // The address of the exported symbol `name`; null when the library has none.
  void* symbol(const std::string& name) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  DynamicLibrary(void* handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::filesystem::path path_;
};

}  // namespace zuvo::os
