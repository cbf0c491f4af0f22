#pragma once
// The outcome of delivering a take's text: the typed-words report and, for posted text, the
// insertion check become the take's delivery state in History, its receipt, its latency line,
// the runtime's insertion event, the sound cue and what the pill shows (a notice, success, or an
// offer to copy the text). Runs on the take step thread with the controller's tables.

#include <optional>
#include <string>

#include "base/error.h"
#include "hub/dictation/take/delivery/delivery_tables.h"

namespace zuvo::hub::dictation::take {

inline constexpr std::string_view kOnlineTakeStage = "online take";

// A report for a take without a pending delivery is ignored. Fails only on a broken invariant
// (a posted take whose check follows has no history entry to keep); the take is then dropped.
base::Status handle_typed_words(DeliveryTables& tables, const DeliveryServices& services, TypedWordsReport report);

// A check for a take without a pending check is ignored.
void handle_insertion_check(DeliveryTables& tables, const DeliveryServices& services, TakeId take,
                            CheckVerdict verdict, bool clipboard_kept);

// Typing did not start, or the attempt or a check failed.
struct NotTyped {
  TakeId take = 0;
  bool password_field = false;
  std::optional<std::string> account;
  std::string text;
  std::string second_text;
  std::string place;  // "the attempt", "the dispatch check", "the insertion check"
  RuntimeAnswer runtime;
  std::string reason;
};
void handle_not_typed(const DeliveryServices& services, const NotTyped& not_typed);

}  // namespace zuvo::hub::dictation::take
