#pragma once
// `HistoryRequest`: every reading and changing of the dictation History is one of these 37 kinds
// (the variant index is the kind's tag), sent over one channel to the History thread. An
// answered kind carries the sender of a one-shot reply channel; an answer whose asker stopped
// waiting is dropped. Values; moved between threads.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/dictation/history/history_channel.h"
#include "hub/dictation/history/take_record.h"
#include "hub/dictation/history_rows/history_rows.h"

namespace zuvo::hub::dictation::history {

template <class T>
using Reply = Sender<T>;
using Unit = std::monostate;
// An error code text ("not_found", "not_allowed", "unavailable", ...) or none for success.
using Outcome = std::optional<std::string>;

struct LatestRow {
  std::string id;
  std::string summary;
  friend bool operator==(const LatestRow&, const LatestRow&) = default;
};

namespace request {
struct RetentionChanged { bool confirmed = false; };
struct RetentionPreview { std::uint32_t days = 0; Reply<std::pair<bool, std::uint64_t>> reply; };
struct WriteAhead { TakeRecord record; };
struct Attempt { std::string take_id; };
struct Take { TakeRecord record; SpoolHandOff hand_off; };
struct RecoveredTake { std::string spool_id; };
struct Page { HistoryPageAsk ask; Reply<std::expected<nlohmann::json, std::string>> reply; };
struct Recent { std::uint32_t count = 0; std::int32_t offset_minutes = 0; Reply<std::expected<nlohmann::json, std::string>> reply; };
struct Row { std::string id; Reply<std::optional<std::string>> reply; };
struct Latest { Reply<std::optional<LatestRow>> reply; };
struct DismissAttention { std::string id; };
struct Export { nlohmann::json options; Reply<std::optional<std::pair<std::string, std::size_t>>> reply; };
struct RecordingAudio { std::string id; Reply<std::optional<nlohmann::json>> reply; };
struct RecordingUpload { Reply<std::vector<nlohmann::json>> reply; };
struct FixWord { std::string id; Reply<std::optional<nlohmann::json>> reply; };
struct Delete { std::vector<std::string> ids; Reply<std::size_t> reply; };
struct UndoDelete { Reply<bool> reply; };
struct CommitDeletes { std::optional<Reply<Unit>> reply; };
struct SignOut { std::string account_id; bool flag = false; Reply<Unit> reply; };
struct Edit { std::string id; std::string from; std::string text; Reply<Outcome> reply; };
struct Retry { std::string id; Reply<Outcome> reply; };
struct Favorite { std::string id; Reply<std::expected<bool, std::string>> reply; };
struct LibraryFavorite { std::string id; bool on = false; Reply<Outcome> reply; };
struct ScopePick { std::string scope; Reply<std::pair<bool, nlohmann::json>> reply; };
struct RetryDone { std::string id; nlohmann::json result; };
struct RetryOriginalJob { std::string id; Reply<std::optional<nlohmann::json>> reply; };
struct OriginalWords { std::string id; std::optional<std::string> words; std::string source; };
struct Compare { std::string id; std::string engine; Reply<Outcome> reply; };
struct CompareDone { std::string id; nlohmann::json result; };
struct Comparisons { std::string id; Reply<nlohmann::json> reply; };
struct HasWords { Reply<bool> reply; };
struct Statistics { nlohmann::json query; Reply<std::optional<nlohmann::json>> reply; };
struct LibraryNudge {};
struct AccountFollow {};
struct ArtworkPublished {};
struct LibraryEdits {};
struct OlderDaysRead { std::string key; std::vector<nlohmann::json> rows; };
}  // namespace request

using HistoryRequest = std::variant<
    request::RetentionChanged, request::RetentionPreview, request::WriteAhead, request::Attempt, request::Take,
    request::RecoveredTake, request::Page, request::Recent, request::Row, request::Latest, request::DismissAttention,
    request::Export, request::RecordingAudio, request::RecordingUpload, request::FixWord, request::Delete,
    request::UndoDelete, request::CommitDeletes, request::SignOut, request::Edit, request::Retry, request::Favorite,
    request::LibraryFavorite, request::ScopePick, request::RetryDone, request::RetryOriginalJob,
    request::OriginalWords, request::Compare, request::CompareDone, request::Comparisons, request::HasWords,
    request::Statistics, request::LibraryNudge, request::AccountFollow, request::ArtworkPublished,
    request::LibraryEdits, request::OlderDaysRead>;

static_assert(std::variant_size_v<HistoryRequest> == 37);
static_assert(std::is_same_v<std::variant_alternative_t<4, HistoryRequest>, request::Take>);

using HistorySender = Sender<HistoryRequest>;
using HistoryReceiver = Receiver<HistoryRequest>;

}  // namespace zuvo::hub::dictation::history
