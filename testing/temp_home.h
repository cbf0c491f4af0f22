#pragma once
// Gives a test its own per-user folders: HOME and the XDG folders point into a
// fresh temporary folder for the life of the object, then are put back.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace zuvo::testing {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path config() const { return root_ / "config"; }    // XDG_CONFIG_HOME
  std::filesystem::path data() const { return root_ / "data"; }        // XDG_DATA_HOME
  std::filesystem::path cache() const { return root_ / "cache"; }      // XDG_CACHE_HOME
  std::filesystem::path state() const { return root_ / "state"; }      // XDG_STATE_HOME
  std::filesystem::path runtime() const { return root_ / "runtime"; }  // XDG_RUNTIME_DIR, mode 0700

 private:
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_env_;
};

// A fresh empty folder removed with the object; for tests that need scratch space only.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zuvo::testing
