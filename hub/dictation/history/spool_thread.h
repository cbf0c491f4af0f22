#pragma once
// The dictation spool thread "zuvo-dictation-spool": writes each take's audio to the spool folder
// and, once a take's end is written, forwards the History request the end carries. Messages
// name their spool id (the upper-case UUID of the spool files); they go over one channel.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hub/dictation/history/history_request.h"
#include "hub/dictation/spool/spool_manifest.h"

namespace zuvo::hub::dictation::history {

namespace spool {
struct Open { Manifest manifest; };
struct Audio { std::vector<std::int16_t> samples; };
struct AccountFacts {
  std::optional<std::string> account_scope;
  std::optional<std::string> environment;
  std::optional<std::string> language;
  bool requires_local = false;
};
struct TranslateTarget { std::optional<std::string> target; };
struct CloudRoute { std::string route; };
struct End { bool discard = false; std::optional<HistoryRequest> owed; };
struct Remove {};
}  // namespace spool

struct SpoolMessage {
  std::string id;
  std::variant<spool::Open, spool::Audio, spool::AccountFacts, spool::TranslateTarget, spool::CloudRoute, spool::End,
               spool::Remove>
      body;
};
using SpoolSender = Sender<SpoolMessage>;
using SpoolReceiver = Receiver<SpoolMessage>;

// Audio bytes sent to the spool and not yet handled (added by senders, subtracted here).
std::atomic<std::uint64_t>& spool_bytes_in_flight();

// The thread's loop; returns when every sender is gone.
void run_spool_loop(SpoolReceiver& receiver, const HistorySender& history, const std::filesystem::path& history_folder);

}  // namespace zuvo::hub::dictation::history
