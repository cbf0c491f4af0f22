#pragma once
// The one entry through which a dictated text passes the user's own corrections and snippets on
// this PC before delivery. Snippets may insert the date and time, so each call reads the local
// wall clock once and offers those texts. Runs on the caller's thread; the rewrite state is only
// read.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::hub::dictation {

// The local wall-clock reading a clock context is built from (month 1-12, hour 0-23).
struct CivilTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
};

// The date and time texts snippets may insert: "December 16, 2026" and "3:05 PM".
struct ClockContext {
  std::string date;
  std::string time;
  friend bool operator==(const ClockContext&, const ClockContext&) = default;
};

// A month below 1 reads as January and above 12 as December; hour 0 shows as 12.
ClockContext clock_context_from(const CivilTime& now);
// The local wall clock of this moment.
CivilTime local_civil_time_now();
ClockContext clock_context();

// The my-words rewrite: the rewritten text, or none when it gives nothing. Implementations are
// read-only and safe to call from any thread.
class TextRewrite {
 public:
  virtual ~TextRewrite() = default;
  virtual std::optional<std::string> rewrite_text(std::string_view text, const ClockContext& clock) const = 0;
};

// The rewrite's text, or a byte-for-byte copy of `text` when it gives nothing. `now` reads the
// clock (the local wall clock unless a caller passes its own); it is called once.
std::string rewrite_text_locally(const TextRewrite& state, std::string_view text,
                                 const std::function<CivilTime()>& now = local_civil_time_now);

}  // namespace zuvo::hub::dictation
