#include "os/files/known_folders.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace zuvo::os {
namespace {

std::optional<std::filesystem::path> absolute_from(const EnvLookup& env, const char* name) {
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  std::filesystem::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> home_folder(const EnvLookup& env) {
  if (auto home = absolute_from(env, "HOME")) return home;
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

}  // namespace

EnvLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

base::Result<KnownFolders> resolve_known_folders(const EnvLookup& env) {
  KnownFolders folders;
  auto config = absolute_from(env, "XDG_CONFIG_HOME");
  auto data = absolute_from(env, "XDG_DATA_HOME");
  if (!config || !data) {
    auto home = home_folder(env);
    if (!home) return base::fail("no_home", "the home folder is not known");
    if (!config) config = *home / ".config";
    if (!data) data = *home / ".local" / "share";
  }
  folders.roaming_app_data = *config;
  folders.local_app_data = *data;
  folders.temp = absolute_from(env, "TMPDIR").value_or("/tmp");
  folders.runtime = absolute_from(env, "XDG_RUNTIME_DIR");
  return folders;
}

base::Result<KnownFolders> known_folders_from_environment() { return resolve_known_folders(process_environment()); }

base::Result<std::filesystem::path> app_data_folder(const std::filesystem::path& known, std::string_view app_id) {
  if (app_id.empty() || app_id == "." || app_id == ".." || app_id.find('/') != std::string_view::npos ||
      app_id.find('\0') != std::string_view::npos) {
    return base::fail("bad_name", "not a plain application identifier");
  }
  return known / std::string(app_id);
}

}  // namespace zuvo::os
