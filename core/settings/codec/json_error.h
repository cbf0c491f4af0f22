#pragma once
// The refusal of a settings JSON read, and the fixed limits the readers apply.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zuvo::core::settings::codec {

enum class JsonErrorCode {
  document_bytes,
  bom,
  utf8,
  syntax,
  trailing_bytes,
  depth,
  unterminated_string,
  control_character,
  escape,
  lone_surrogate,
  number,
  member_length,
  member_count,
  member_bytes,
  duplicate_member,
};

// The code's fixed snake_case word, e.g. "trailing_bytes".
std::string_view json_error_code_text(JsonErrorCode code);

struct JsonError {
  bool limit = false;  // a size or nesting limit was hit (else the text is malformed)
  JsonErrorCode code = JsonErrorCode::syntax;

  std::string_view code_text() const { return json_error_code_text(code); }
  friend bool operator==(const JsonError&, const JsonError&) = default;
};

inline constexpr std::size_t kSettingsDocumentMaxBytes = 262'144;
// Containers may stand at depths 0 to 63; one at depth 64 is refused.
inline constexpr int kJsonMaxDepth = 64;
inline constexpr std::size_t kStrictMemberNameMaxBytes = 4'096;
inline constexpr std::uint64_t kStrictOpenMemberMaxCount = 8'192;
inline constexpr std::uint64_t kStrictOpenMemberMaxBytes = 262'144;

}  // namespace zuvo::core::settings::codec
