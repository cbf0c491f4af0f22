#include <array>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/base64.h"
#include "base/lock_file.h"
#include "base/utf.h"
#include "os/registry/registry.h"

namespace zuvo::os {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The hive file: {"format":1,"keys":{folded path:{"path":..,"values":{folded name:{"name":..,
// "type":"REG_SZ","data":base64}}}}}. Folded names are the lookup keys; the names as first
// written are kept beside them.
constexpr int kFormat = 1;
constexpr std::size_t kMaxFileSize = 64 << 20;
constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;

constexpr std::array<std::pair<RegType, const char*>, 6> kTypeNames = {{
    {RegType::sz, "REG_SZ"},
    {RegType::expand_sz, "REG_EXPAND_SZ"},
    {RegType::binary, "REG_BINARY"},
    {RegType::dword, "REG_DWORD"},
    {RegType::multi_sz, "REG_MULTI_SZ"},
    {RegType::qword, "REG_QWORD"},
}};

const char* type_name(RegType type) {
  for (const auto& [t, name] : kTypeNames) {
    if (t == type) return name;
  }
  return nullptr;
}

std::optional<RegType> type_from_name(std::string_view name) {
  for (const auto& [t, n] : kTypeNames) {
    if (name == n) return t;
  }
  return std::nullopt;
}

// "Software\Zuvo" → "software\zuvo"; refuses empty or over-long names and a leading backslash.
base::Result<std::string> fold_key_path(std::string_view path) {
  if (!base::is_valid_utf8(path)) return base::fail("invalid_key_path", "the key path is not UTF-8");
  if (path.empty()) return std::string();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('\\', start);
    const std::size_t length = (end == std::string_view::npos ? path.size() : end) - start;
    if (length == 0 || length > kMaxKeyName) return base::fail("invalid_key_path", "an empty or over-long key name");
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return base::ascii_lower(path);
}

base::Result<std::string> fold_value_name(std::string_view name) {
  if (!base::is_valid_utf8(name) || name.size() > kMaxValueName) {
    return base::fail("invalid_name", "the value name is not UTF-8 or too long");
  }
  return base::ascii_lower(name);
}

// The hive in memory, checked value by value; nullopt for a file of any other shape.
std::optional<json> checked_hive(const std::string& text) {
  json hive = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (hive.is_discarded() || !hive.is_object()) return std::nullopt;
  const auto format = hive.find("format");
  const auto keys = hive.find("keys");
  if (format == hive.end() || *format != kFormat || keys == hive.end() || !keys->is_object()) return std::nullopt;
  for (const auto& [folded_path, key] : keys->items()) {
    if (!key.is_object() || !key.contains("path") || !key["path"].is_string() || !key.contains("values") ||
        !key["values"].is_object()) {
      return std::nullopt;
    }
    for (const auto& [folded_name, value] : key["values"].items()) {
      if (!value.is_object() || !value.contains("name") || !value["name"].is_string() || !value.contains("type") ||
          !value["type"].is_string() || !type_from_name(value["type"].get<std::string>()) ||
          !value.contains("data") || !value["data"].is_string() ||
          !base::base64_decode_to_string(value["data"].get<std::string>())) {
        return std::nullopt;
      }
    }
  }
  return hive;
}

json empty_hive() { return json{{"format", kFormat}, {"keys", json::object()}}; }

class FileRegistry final : public Registry {
 public:
  explicit FileRegistry(fs::path file) : file_(std::move(file)) {}

  base::Result<std::optional<RegistryValue>> read(std::string_view key_path, std::string_view value_name) override {
    auto folded_path = fold_key_path(key_path);
    if (!folded_path) return std::unexpected(folded_path.error());
    auto folded_name = fold_value_name(value_name);
    if (!folded_name) return std::unexpected(folded_name.error());

    std::lock_guard lock(mu_);
    std::error_code ec;
    if (!fs::exists(file_, ec)) return std::nullopt;  // nothing written yet; no lock file either
    auto held = base::LockFile::lock(base::lock_path_beside(file_));
    if (!held) return std::unexpected(held.error());
    auto hive = load();
    if (!hive) return std::unexpected(hive.error());

    const json& keys = (*hive)["keys"];
    const auto key = keys.find(*folded_path);
    if (key == keys.end()) return std::nullopt;
    const json& values = (*key)["values"];
    const auto value = values.find(*folded_name);
    if (value == values.end()) return std::nullopt;
    return RegistryValue{*type_from_name((*value)["type"].get<std::string>()),
                         *base::base64_decode_to_string((*value)["data"].get<std::string>())};
  }

  base::Status write(std::string_view key_path, std::string_view value_name, const RegistryValue& value) override {
    auto folded_path = fold_key_path(key_path);
    if (!folded_path) return std::unexpected(folded_path.error());
    auto folded_name = fold_value_name(value_name);
    if (!folded_name) return std::unexpected(folded_name.error());
    if (type_name(value.type) == nullptr) return base::fail("invalid_data", "an unknown value type");

    std::lock_guard lock(mu_);
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    if (ec) return base::fail("io", "the registry folder could not be made: " + ec.message());
    auto held = base::LockFile::lock(base::lock_path_beside(file_));
    if (!held) return std::unexpected(held.error());
    auto hive = load();
    if (!hive) return std::unexpected(hive.error());

    json& key = (*hive)["keys"][*folded_path];
    if (!key.is_object()) key = json{{"path", std::string(key_path)}, {"values", json::object()}};
    json& entry = key["values"][*folded_name];
    // As on Windows, a value keeps the name it was first written with.
    const std::string name = entry.is_object() ? entry["name"].get<std::string>() : std::string(value_name);
    entry = json{{"name", name}, {"type", type_name(value.type)}, {"data", base::base64_encode(value.data)}};
    return save(*hive);
  }

  base::Status remove(std::string_view key_path, std::string_view value_name) override {
    auto folded_path = fold_key_path(key_path);
    if (!folded_path) return std::unexpected(folded_path.error());
    auto folded_name = fold_value_name(value_name);
    if (!folded_name) return std::unexpected(folded_name.error());

    std::lock_guard lock(mu_);
    std::error_code ec;
    if (!fs::exists(file_, ec)) return base::ok();
    auto held = base::LockFile::lock(base::lock_path_beside(file_));
    if (!held) return std::unexpected(held.error());
    auto hive = load();
    if (!hive) return std::unexpected(hive.error());

    json& keys = (*hive)["keys"];
    const auto key = keys.find(*folded_path);
    if (key == keys.end() || (*key)["values"].erase(*folded_name) == 0) return base::ok();
    return save(*hive);
  }

 private:
  // Requires the lock. A missing file is an empty hive; a damaged one is set aside first.
  base::Result<json> load() {
    auto text = base::read_file(file_, kMaxFileSize);
    if (!text) {
      if (text.error().code == "not_found") return empty_hive();
      if (text.error().code != "too_large") return std::unexpected(text.error());
    } else if (auto hive = checked_hive(*text)) {
      return std::move(*hive);
    }
    auto aside = base::set_aside_damaged(file_);
    if (!aside) return std::unexpected(aside.error());
    return empty_hive();
  }

  base::Status save(const json& hive) {
    return base::write_json_atomically(file_, hive, /*pretty=*/true, base::AtomicWriteOptions{.owner_only = true});
  }

  const fs::path file_;
  std::mutex mu_;  // one change at a time in this process; the lock file orders processes
};

}  // namespace

std::unique_ptr<Registry> make_file_registry(fs::path file) { return std::make_unique<FileRegistry>(std::move(file)); }

}  // namespace zuvo::os
