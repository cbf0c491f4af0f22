#include "desktop/local_speech_windows/mirror_file_entry.h"

#include <nlohmann/json.hpp>
#include <string_view>

namespace zuvo::desktop::local_speech_windows {
namespace {

std::string file_name_of(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  auto slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace

std::optional<ModelFileEntry> read_mirror_file_entry(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto url = value.find("url");
  auto dest = value.find("dest");
  if (url == value.end() || !url->is_string() || dest == value.end() || !dest->is_string()) {
    return std::nullopt;
  }
  ModelFileEntry entry;
  entry.url = url->get<std::string>();
  entry.file_name = file_name_of(entry.url);
  entry.dest = dest->get<std::string>();
  if (auto sha = value.find("sha256"); sha != value.end() && sha->is_string()) {
    entry.sha256 = sha->get<std::string>();
  }
  if (auto extract = value.find("extract"); extract != value.end() && extract->is_boolean()) {
    entry.extract = extract->get<bool>();
  }
  return entry;
}

}  // namespace zuvo::desktop::local_speech_windows
