#include "core/settings/codec/json_error.h"

namespace zuvo::core::settings::codec {

std::string_view json_error_code_text(JsonErrorCode code) {
  switch (code) {
    case JsonErrorCode::document_bytes: return "document_bytes";
    case JsonErrorCode::bom: return "bom";
    case JsonErrorCode::utf8: return "utf8";
    case JsonErrorCode::syntax: return "syntax";
    case JsonErrorCode::trailing_bytes: return "trailing_bytes";
    case JsonErrorCode::depth: return "depth";
    case JsonErrorCode::unterminated_string: return "unterminated_string";
    case JsonErrorCode::control_character: return "control_character";
    case JsonErrorCode::escape: return "escape";
    case JsonErrorCode::lone_surrogate: return "lone_surrogate";
    case JsonErrorCode::number: return "number";
    case JsonErrorCode::member_length: return "member_length";
    case JsonErrorCode::member_count: return "member_count";
    case JsonErrorCode::member_bytes: return "member_bytes";
    case JsonErrorCode::duplicate_member: return "duplicate_member";
  }
  return "syntax";
}

}  // namespace zuvo::core::settings::codec
