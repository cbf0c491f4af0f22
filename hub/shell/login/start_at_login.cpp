#include "hub/shell/login/start_at_login.h"

#include <mutex>

namespace zuvo::hub::shell::login {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

base::Error startup_error(std::string_view what) {
  return base::Error{"startup", "the login entry could not be " + std::string(what)};
}

// Any piece of the command between "\" and "/" naming the retired copy's folder.
bool points_into_retired_copy(std::string_view command) {
  while (true) {
    const auto cut = command.find_first_of("\\/");
    if (equals_ascii_ci(command.substr(0, cut), kRetiredCopyFolder)) return true;
    if (cut == std::string_view::npos) return false;
    command.remove_prefix(cut + 1);
  }
}

std::mutex g_slot_mu;
std::optional<base::Result<bool>> g_slot;

}  // namespace

std::optional<std::string> login_entry_name(std::string_view product_name) {
  while (!product_name.empty() && is_blank(product_name.front())) product_name.remove_prefix(1);
  while (!product_name.empty() && is_blank(product_name.back())) product_name.remove_suffix(1);
  if (product_name.empty() || equals_ascii_ci(product_name, "zuvo") || equals_ascii_ci(product_name, "roduroz")) {
    return std::nullopt;
  }
  return std::string(product_name);
}

std::string login_command(const std::filesystem::path& executable) {
  return "\"" + executable.string() + "\" --minimized";
}

base::Result<bool> move_start_at_login_from_retired_copy(os::Registry& hive, std::string_view product_name,
                                                         const base::Result<std::filesystem::path>& executable) {
  const auto name = login_entry_name(product_name);
  if (!name) return base::fail("unsupported", "this build has no login entry name");
  auto entry = os::registry_read_text(hive, kRunKey, *name);
  if (!entry) return std::unexpected(startup_error("read"));
  if (!*entry || !points_into_retired_copy(**entry)) return false;

  if (!executable) return std::unexpected(startup_error("written"));
  auto data = os::registry_text_data(login_command(*executable));
  if (!data) return std::unexpected(startup_error("written"));
  if (!os::registry_write_value(hive, kRunKey, *name, os::RegType::sz, *data)) {
    return std::unexpected(startup_error("written"));
  }
  return true;
}

void set_login_move_result(base::Result<bool> result) {
  std::lock_guard lock(g_slot_mu);
  if (!g_slot) g_slot = std::move(result);
}

std::optional<base::Result<bool>> login_move_result() {
  std::lock_guard lock(g_slot_mu);
  return g_slot;
}

}  // namespace zuvo::hub::shell::login
