#pragma once
// Failures are values: an Error carries a snake_case code that callers branch
// on, and a detail message for logs. User-facing sentences live elsewhere.

#include <expected>
#include <string>
#include <utility>

namespace zuvo::base {

struct Error {
  std::string code;     // snake_case, e.g. "offline", "not_found"
  std::string message;  // detail for logs; never a secret

  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

// `return fail("not_found", "no such key");` from any Result-returning function.
inline std::unexpected<Error> fail(std::string code, std::string message = {}) {
  return std::unexpected<Error>(Error{std::move(code), std::move(message)});
}

inline Status ok() { return {}; }

}  // namespace zuvo::base
