#include "os/process/process_facts.h"

#include <algorithm>
#include <fstream>

#include <unistd.h>


namespace zuvo::os {
namespace {

namespace fs = std::filesystem;

bool all_of(std::string_view text, bool (*pred)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), pred);
}
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string ascii_case(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::string> first_set(const EnvLookup& env, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto value = env(name);
    if (value && !value->empty()) return value;
  }
  return std::nullopt;
}

// A zone name must stay inside the zone database and name a file there.
bool is_known_zone(std::string_view name, const fs::path& zoneinfo) {
  if (name.empty() || name.front() == '/') return false;
  for (const auto& part : fs::path(name)) {
    if (part == ".." || part == ".") return false;
  }
  std::error_code ec;
  return fs::is_regular_file(zoneinfo / name, ec);
}

// "/usr/share/zoneinfo/posix/Europe/Berlin" → "Europe/Berlin".
std::optional<std::string> zone_from_link_target(const std::string& target) {
  const std::string marker = "zoneinfo/";
  const auto at = target.rfind(marker);
  if (at == std::string::npos) return std::nullopt;
  std::string zone = target.substr(at + marker.size());
  for (const char* prefix : {"posix/", "right/"}) {
    if (zone.starts_with(prefix)) zone.erase(0, std::string_view(prefix).size());
  }
  if (zone.empty()) return std::nullopt;
  return zone;
}

}  // namespace

base::Result<fs::path> own_executable_path() {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return base::fail("io", "the executable's path is not known: " + ec.message());
  return path;
}

bool runs_as_administrator() { return ::geteuid() == 0; }

std::optional<std::string> locale_name_to_bcp47(std::string_view name) {
  std::string_view modifier;
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  if (const auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  if (name == "C" || name == "POSIX") return std::nullopt;

  std::string_view language = name;
  std::string_view region;
  if (const auto underscore = name.find('_'); underscore != std::string_view::npos) {
    language = name.substr(0, underscore);
    region = name.substr(underscore + 1);
  }
  if (!all_of(language, is_alpha) || language.size() < 2 || language.size() > 3) return std::nullopt;
  std::string tag = ascii_case(language, false);
  if (modifier == "latin") tag += "-Latn";
  if (modifier == "cyrillic") tag += "-Cyrl";
  if (!region.empty()) {
    const bool letters = region.size() == 2 && all_of(region, is_alpha);
    const bool digits = region.size() == 3 && all_of(region, is_digit);
    if (!letters && !digits) return std::nullopt;
    tag += '-';
    tag += ascii_case(region, true);
  }
  return tag;
}

std::vector<std::string> preferred_ui_languages(const EnvLookup& env) {
  std::vector<std::string> tags;
  auto add = [&](std::string_view name) {
    auto tag = locale_name_to_bcp47(name);
    if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) tags.push_back(*tag);
  };
  const auto messages = first_set(env, {"LC_ALL", "LC_MESSAGES", "LANG"});
  if (messages && locale_name_to_bcp47(*messages)) {
    if (auto list = env("LANGUAGE")) {
      std::string_view rest = *list;
      while (!rest.empty()) {
        const auto colon = rest.find(':');
        add(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
      }
    }
    add(*messages);
  }
  return tags;
}

std::optional<std::string> user_locale(const EnvLookup& env) {
  const auto name = first_set(env, {"LC_ALL", "LC_TIME", "LANG"});
  if (!name) return std::nullopt;
  return locale_name_to_bcp47(*name);
}

std::string time_zone_id(const EnvLookup& env, const fs::path& etc, const fs::path& zoneinfo) {
  if (auto tz = env("TZ"); tz && !tz->empty()) {
    std::string name = tz->front() == ':' ? tz->substr(1) : *tz;
    if (name.starts_with('/')) name = zone_from_link_target(name).value_or("");
    if (is_known_zone(name, zoneinfo)) return name;
  }
  std::error_code ec;
  const fs::path target = fs::read_symlink(etc / "localtime", ec);
  if (!ec) {
    if (auto zone = zone_from_link_target(target.string())) return *zone;
  }
  std::ifstream file(etc / "timezone");
  std::string line;
  if (file && std::getline(file, line)) {
    const auto begin = line.find_first_not_of(" \t\r");
    const auto end = line.find_last_not_of(" \t\r");
    if (begin != std::string::npos) return line.substr(begin, end - begin + 1);
  }
  return "UTC";
}

}  // namespace zuvo::os
