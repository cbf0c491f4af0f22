#pragma once
// The sign-in session a realtime connection was built for, as the connection carries it: the
// account texts when signed in, a 16-byte subject digest and the account epoch. Plain values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zuvo::dictation_runtime {

struct SessionAccount {
  std::string environment;
  std::string backend_subject;
  friend bool operator==(const SessionAccount&, const SessionAccount&) = default;
};

struct SessionBinding {
  std::optional<SessionAccount> account;
  std::array<std::uint8_t, 16> subject_digest{};
  std::uint64_t account_epoch = 0;
  friend bool operator==(const SessionBinding&, const SessionBinding&) = default;
};

}  // namespace zuvo::dictation_runtime
