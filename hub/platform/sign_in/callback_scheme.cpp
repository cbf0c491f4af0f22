#include "hub/platform/sign_in/callback_scheme.h"

#include <mutex>
#include <optional>

namespace zuvo::hub::platform {

std::string callback_command_line(const std::filesystem::path& program) {
  return "\"" + program.string() + "\" \"%1\"";
}

base::Status register_callback_scheme(os::Registry& hive, const std::filesystem::path& program) {
  struct Value {
    std::string_view key;
    std::string_view name;
    std::string data;
  };
  const Value values[] = {
      {kCallbackSchemeKey, "", "URL:Zuvo sign-in"},
      {kCallbackSchemeKey, "URL Protocol", ""},
      {kCallbackCommandKey, "", callback_command_line(program)},
  };
  for (const auto& value : values) {
    auto data = os::registry_text_data(value.data);
    if (!data) return std::unexpected(data.error());
    if (auto written = os::registry_write_value(hive, value.key, value.name, os::RegType::sz, *data); !written) {
      return written;
    }
  }
  return base::ok();
}

namespace {
std::mutex g_args_mu;
std::optional<std::vector<std::string>> g_args;
}  // namespace

void set_program_arguments(std::vector<std::string> args) {
  std::lock_guard lock(g_args_mu);
  if (!g_args) g_args = std::move(args);
}

std::vector<std::string> program_arguments() {
  std::lock_guard lock(g_args_mu);
  return g_args.value_or(std::vector<std::string>{});
}

}  // namespace zuvo::hub::platform
