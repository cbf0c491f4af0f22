#pragma once
// What a realtime line is opened for: the signed-in account as a take records it. Pure.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zuvo::hub::dictation::take::online {

struct SignInBinding {
  std::optional<std::pair<std::string, std::string>> account_texts;
  std::array<std::uint8_t, 16> subject_hash{};
  std::uint64_t account_epoch = 0;

  friend bool operator==(const SignInBinding&, const SignInBinding&) = default;
};

// Tag 0, the subject hash and the epoch (8 bytes, big-endian); with account texts tag 1 and each
// text after its length byte, between the hash and the epoch. Texts longer than 255 bytes are
// cut to 255 so the length byte stays true.
std::string sign_in_binding_bytes(const SignInBinding& binding);

}  // namespace zuvo::hub::dictation::take::online
