#include "testing/temp_home.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

namespace zuvo::testing {
namespace {

std::filesystem::path make_temp_folder(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  return pattern;
}

}  // namespace

TempHome::TempHome() : root_(make_temp_folder("zuvo-home-")) {
  const std::pair<const char*, std::filesystem::path> vars[] = {
      {"HOME", home()},          {"XDG_CONFIG_HOME", config()}, {"XDG_DATA_HOME", data()},
      {"XDG_CACHE_HOME", cache()}, {"XDG_STATE_HOME", state()},   {"XDG_RUNTIME_DIR", runtime()},
  };
  for (const auto& [name, dir] : vars) {
    const char* old = std::getenv(name);
    saved_env_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    std::filesystem::create_directories(dir);
    ::setenv(name, dir.c_str(), 1);
  }
  ::chmod(runtime().c_str(), 0700);
}

TempHome::~TempHome() {
  for (const auto& [name, value] : saved_env_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

TempDir::TempDir() : path_(make_temp_folder("zuvo-tmp-")) {}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace zuvo::testing
