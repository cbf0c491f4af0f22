#pragma once
// The shared cell in which the token keeper leaves the current session token for realtime
// lines. Thread-safe; the token never leaves as plain std::string except to a caller that
// puts it on the wire.

#include <mutex>
#include <optional>

#include "base/secret.h"

namespace zuvo::desktop::dictation_socket {

class TokenCell {
 public:
  void set(base::SecretString token);
  void clear();
  bool has_token() const;  // token_keeper_has_token
  std::optional<base::SecretString> token() const;

 private:
  mutable std::mutex mu_;
  std::optional<base::SecretString> token_;
};

}  // namespace zuvo::desktop::dictation_socket
