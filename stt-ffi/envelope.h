#pragma once
// The answer frame shared by every export: success and error envelopes written
// as compact JSON with members sorted by name, argument readers that answer the
// error envelope themselves, and the fault guard. Pure and thread-safe.

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace zuvo::stt_ffi {

using Json = nlohmann::json;

// Compact text of `value`; members of every object in ascending byte order of
// their names; non-finite numbers as null.
std::string write_json(const Json& value);

// A new heap NUL-terminated copy of `text` for the caller (freed with
// zuvo_stt_string_free); a text holding a raw NUL becomes the fixed fallback.
char* to_c_text(std::string_view text);

char* stt_ok_envelope(const Json& result);
// Members of an object `details` join `kind` and `message`, never replacing them.
char* stt_error_envelope(std::string_view kind, std::string_view message,
                         const Json& details = Json());

// The borrowed text, or the finished error answer to return at once.
std::variant<std::string_view, char*> read_text_argument(const char* text);
// The parsed request, or the finished error answer to return at once.
std::variant<Json, char*> read_json_argument(const char* text);

// Describes the first invalid UTF-8 sequence in `bytes`, empty when all are valid.
std::string describe_invalid_utf8(std::string_view bytes);

// Runs `body`; an escaping fault answers EngineFailure "panic across FFI boundary".
char* guard_export(const std::function<char*()>& body) noexcept;

}  // namespace zuvo::stt_ffi
