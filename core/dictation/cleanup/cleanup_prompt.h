#pragma once
// What the local cleanup model is told: the fixed system prompt and the user message built from
// a take's transcript and options. Pure functions; thread-safe.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::core::dictation::cleanup {

// A take's options as the caller hands them.
struct LocalCleanupOptions {
  std::string level{};                     // "standard", "polished", "light"; never sent
  std::string language{};                  // "de-AT", "en de", "en,de" or a JSON array of tags
  std::optional<std::string> destination{};  // "chat", "email", "document", "ai_prompt", ...
  std::optional<std::string> list_marker{};
};

// The fixed system prompt: 5807 bytes of ASCII, 59 lines separated by CR LF.
std::string_view cleanup_system_prompt();

// The English name of a language tag ("de-AT" -> "German"); none when the tag is not known.
std::optional<std::string_view> cleanup_language_name(std::string_view tag);

// The compact JSON user message with "language", "destination", "list_marker", "terms" (each
// only when it applies) and "transcript", in that order.
std::string build_cleanup_user_message(std::string_view transcript, const LocalCleanupOptions& options,
                                       const std::vector<std::string>& terms);

// Index (0..4) of the largest of the Latin, Han/kana/Hangul, Cyrillic, Arabic and Devanagari
// letter counts; equal counts keep the lower index.
std::size_t dominant_script_class(const std::array<std::size_t, 5>& counts);

}  // namespace zuvo::core::dictation::cleanup
