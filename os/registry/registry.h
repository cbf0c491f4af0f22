#pragma once
// Per-user registry values, in place of the Windows registry under HKEY_CURRENT_USER. Key paths
// use backslashes ("Software\Microsoft\Windows\CurrentVersion\Run"); key and value names are
// compared without regard to (ASCII) letter case; text values hold UTF-16LE bytes, as on Windows.
// Errors: "invalid_key_path", "invalid_name", "invalid_data", "unsupported_type", and the file
// codes of base/atomic_file.h ("io", "permission_denied", "no_space", ...).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "os/files/known_folders.h"

namespace zuvo::os {

// The Windows value types, with their Windows numbers.
enum class RegType : std::uint32_t { sz = 1, expand_sz = 2, binary = 3, dword = 4, multi_sz = 7, qword = 11 };

// The types a read accepts (RegGetValue's RRF_RT_* flags).
class TypeRestriction {
 public:
  static constexpr TypeRestriction any() { return TypeRestriction(~0u); }
  static constexpr TypeRestriction only(RegType type) { return TypeRestriction(1u << static_cast<unsigned>(type)); }
  constexpr TypeRestriction operator|(TypeRestriction other) const { return TypeRestriction(mask_ | other.mask_); }
  constexpr bool allows(RegType type) const { return (mask_ & (1u << static_cast<unsigned>(type))) != 0; }

 private:
  constexpr explicit TypeRestriction(std::uint32_t mask) : mask_(mask) {}
  std::uint32_t mask_;
};

struct RegistryValue {
  RegType type = RegType::binary;
  std::string data;  // the value's bytes
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// One hive. An empty key path is the hive's root; an empty value name is the key's default value.
// Implementations are thread-safe and safe against other processes using the same hive.
class Registry {
 public:
  virtual ~Registry() = default;
  // None when the key or the value does not exist.
  virtual base::Result<std::optional<RegistryValue>> read(std::string_view key_path, std::string_view value_name) = 0;
  // Creates the key (and its parents) when missing, then sets the value.
  virtual base::Status write(std::string_view key_path, std::string_view value_name, const RegistryValue& value) = 0;
  // Succeeds also when the key or the value does not exist.
  virtual base::Status remove(std::string_view key_path, std::string_view value_name) = 0;
};

// A hive kept in one JSON file, replaced atomically on every change and guarded by a lock file
// beside it. A damaged file is set aside ("<name>.damaged-<ms>") and the hive starts empty.
std::unique_ptr<Registry> make_file_registry(std::filesystem::path file);

// The current user's hive file: the roaming application data folder, under the application's name.
base::Result<std::filesystem::path> user_registry_file(const KnownFolders& folders, std::string_view app_id);

// The value's bytes when its type is allowed ("unsupported_type" otherwise); none when absent.
base::Result<std::optional<std::string>> registry_read_bytes(Registry& hive, std::string_view key_path,
                                                             std::string_view value_name, TypeRestriction allowed);
// A text value (REG_SZ or REG_EXPAND_SZ, not expanded) as UTF-8: UTF-16LE pairs, a trailing odd
// byte dropped, invalid sequences replaced by U+FFFD, the terminating NUL characters removed.
base::Result<std::optional<std::string>> registry_read_text(Registry& hive, std::string_view key_path,
                                                            std::string_view value_name);
// A REG_DWORD must be 4 bytes and a REG_QWORD 8, else "invalid_data".
base::Status registry_write_value(Registry& hive, std::string_view key_path, std::string_view value_name,
                                  RegType type, std::string_view data);
base::Status registry_delete_value(Registry& hive, std::string_view key_path, std::string_view value_name);

// Data in the Windows layouts: text as UTF-16LE with one terminating NUL unit; a list of texts
// each NUL-terminated, then one more NUL; numbers little-endian. Text must be UTF-8 ("invalid_data").
base::Result<std::string> registry_text_data(std::string_view utf8);
base::Result<std::string> registry_multi_text_data(const std::vector<std::string>& texts);
std::string registry_dword_data(std::uint32_t value);
std::string registry_qword_data(std::uint64_t value);

}  // namespace zuvo::os
