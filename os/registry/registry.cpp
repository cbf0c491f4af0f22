#include "os/registry/registry.h"

#include "base/utf.h"

namespace zuvo::os {
namespace {

std::string utf16le(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() * 2);
  for (char16_t unit : units) {
    out.push_back(static_cast<char>(unit & 0xff));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

std::string little_endian(std::uint64_t value, int size) {
  std::string out;
  for (int i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  return out;
}

}  // namespace

base::Result<std::optional<std::string>> registry_read_bytes(Registry& hive, std::string_view key_path,
                                                             std::string_view value_name, TypeRestriction allowed) {
  auto value = hive.read(key_path, value_name);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::nullopt;
  if (!allowed.allows((*value)->type)) return base::fail("unsupported_type", "the value has another type");
  return std::move((*value)->data);
}

base::Result<std::optional<std::string>> registry_read_text(Registry& hive, std::string_view key_path,
                                                            std::string_view value_name) {
  auto bytes = registry_read_bytes(hive, key_path, value_name,
                                   TypeRestriction::only(RegType::sz) | TypeRestriction::only(RegType::expand_sz));
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::nullopt;
  std::string text = base::utf16le_bytes_to_utf8_lossy(**bytes);
  // Windows stores the terminating NUL with the text; it is not part of it.
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

base::Status registry_write_value(Registry& hive, std::string_view key_path, std::string_view value_name,
                                  RegType type, std::string_view data) {
  if ((type == RegType::dword && data.size() != 4) || (type == RegType::qword && data.size() != 8)) {
    return base::fail("invalid_data", "a number value has the wrong size");
  }
  return hive.write(key_path, value_name, RegistryValue{type, std::string(data)});
}

base::Status registry_delete_value(Registry& hive, std::string_view key_path, std::string_view value_name) {
  return hive.remove(key_path, value_name);
}

base::Result<std::string> registry_text_data(std::string_view utf8) {
  auto units = base::utf8_to_utf16(utf8);
  if (!units) return base::fail("invalid_data", "the text is not UTF-8");
  return utf16le(*units) + std::string(2, '\0');
}

base::Result<std::string> registry_multi_text_data(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& text : texts) {
    auto data = registry_text_data(text);
    if (!data) return data;
    out += *data;
  }
  return out + std::string(2, '\0');
}

std::string registry_dword_data(std::uint32_t value) { return little_endian(value, 4); }
std::string registry_qword_data(std::uint64_t value) { return little_endian(value, 8); }

base::Result<std::filesystem::path> user_registry_file(const KnownFolders& folders, std::string_view app_id) {
  auto folder = app_data_folder(folders.roaming_app_data, app_id);
  if (!folder) return std::unexpected(folder.error());
  return *folder / "registry.json";
}

}  // namespace zuvo::os
