#pragma once
// One realtime control message as the terminal selection reads it: its kind (from the "type"
// member), the whole JSON object, and the few members decoded up front (the partial's texts and
// flags, the error's well-formed flag). Also the small member readers the selection shares with
// the phone link. Pure and thread-safe; nothing here fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zuvo::core::dictation_socket {

enum class ControlKind : std::uint8_t { ready, partial, final, error, other };

struct SocketMessage {
  ControlKind kind = ControlKind::other;
  std::string type;  // the "type" text, empty when it is not a string
  nlohmann::json object;
  // Partial: "confirmedPrefix" and "volatileTail" (empty unless strings), "isFinal" and
  // "terminalSnapshot" (false unless true).
  std::string confirmed_prefix;
  std::string volatile_tail;
  bool is_final = false;
  bool is_snapshot = false;
  // Error: the "error" member passes error_object_well_formed.
  bool well_formed = false;
};

// Decodes a received control object; a value that is not an object, or a type that is not one of
// "ready", "partial", "final", "error", is kind `other` (decoded further by the socket control).
SocketMessage read_control_message(nlohmann::json object);

// An object whose "type", "code" and "message" members are all strings.
bool error_object_well_formed(const nlohmann::json& value);

// The member when it is a string whose trimmed form is 1 to 64 bytes of ASCII letters, digits
// and "-", ".", "/", ":", "@", "_"; the trimmed copy, else none.
std::optional<std::string> read_code_text(const nlohmann::json& object, std::string_view member);

// `whole`: a finite number without fraction, at most 2^53 - 1. `value`: the number converted with
// saturation (negative to 0, beyond the range to the largest value). Not a number: {false, 0}.
struct WholeNumber {
  bool whole = false;
  std::uint64_t value = 0;
  friend bool operator==(const WholeNumber&, const WholeNumber&) = default;
};
WholeNumber read_whole_number(const nlohmann::json& value);

}  // namespace zuvo::core::dictation_socket
