#include "hub/platform/sync_join/join_preview.h"

#include "hub/platform/sync_glue/sync_json.h"

namespace zuvo::hub::platform {
namespace {

constexpr std::size_t kCodeLength = 71;
constexpr std::string_view kMethod = "sha256-256";

}  // namespace

bool is_supported_comparison_code(std::string_view code) {
  if (code.size() != kCodeLength) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if ((i + 1) % 9 == 0) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

base::Result<nlohmann::json> read_join_preview(JoinState& state, const nlohmann::json& reply) {
  auto preview = json_take_object(json_member(reply, "preview"));
  if (!preview) return std::unexpected(preview.error());

  auto code = json_take_string(json_member(*preview, "comparison_code"));
  if (!code) return std::unexpected(code.error());
  if (!is_supported_comparison_code(*code) || !json_map_lookup(*preview, "comparison_method", kMethod)) {
    return base::fail(sanitize_failure_code("unsupported_security_comparison"), "comparison code not shown");
  }

  auto role = json_take_string(json_member(*preview, "role"));
  if (!role) return std::unexpected(role.error());
  bool approver = false;
  if (*role == "approver") approver = true;
  else if (*role != "candidate") return std::unexpected(malformed_response_code());

  auto attempt = json_take_string(json_member(*preview, "attempt_id"));
  if (!attempt) return std::unexpected(attempt.error());

  state.attempt_id = std::move(*attempt);
  state.approver = approver;
  state.comparison_code = std::move(*code);
  return preview;
}

}  // namespace zuvo::hub::platform
