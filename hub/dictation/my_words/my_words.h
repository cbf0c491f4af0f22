#pragma once
// My words in the hub: the signed-in account's compiled word list, kept fresh by the thread
// "zuvo-dictation-my-words" and handed to every take without waiting; the my-words view; and the
// user's changes, each sent to the account store as one lane command (or refused with a
// sentence). Thread-safe: every piece of state has its own lock, none held while calling out
// (except the view, which asks whether the store is open under the last-read lock).

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/named_thread.h"
#include "desktop/my_words_windows/vocabulary.h"
#include "desktop/my_words_windows/vocabulary_writes.h"
#include "desktop/phrases_windows/phrases.h"
#include "hub/dictation/app_rules/account_lanes.h"
#include "hub/platform/sign_in/sign_in.h"

namespace zuvo::hub::dictation::my_words {

using desktop::my_words_windows::AccountWords;
using desktop::my_words_windows::NewEntry;
using desktop::my_words_windows::VocabularySnapshot;

// Which account cached data belongs to. `never_loaded` and `unreadable` equal no key.
struct AccountKey {
  enum class Kind { never_loaded, nobody, account, unreadable } kind = Kind::never_loaded;
  std::string account;
};
bool same_account(const AccountKey& a, const AccountKey& b);
AccountKey account_key_of(const platform::SessionLookup& session);

struct WordsViewEntry {
  std::string entity;
  std::string kind;
  std::string text;
  std::optional<std::string> replacement;
  bool enabled = true;
};

struct WordsView {
  bool loaded = false;
  std::optional<std::string> error;
  std::vector<WordsViewEntry> dictionary;
  std::vector<WordsViewEntry> snippets;
  std::optional<std::string> where_line;
  std::optional<std::vector<desktop::phrases_windows::PhraseRow>> phrases;
  std::vector<std::pair<std::string, bool>> packs;  // pack id, on
};

struct WordsChangeOutcome {
  WordsView view;
  std::optional<std::string> refusal;
  std::optional<NewEntry> restore;
};

// The JSON the front end gets, members in the documented order.
nlohmann::ordered_json words_view_json(const WordsView& view);
std::string words_change_outcome_text(const WordsChangeOutcome& outcome);

// Entities of one view list: live, of the list's kinds, matching the query, in view order.
enum class WordsList { dictionary, snippets };
std::vector<WordsViewEntry> words_view_entries(const VocabularySnapshot& snapshot, WordsList list, std::string_view query);

struct MyWordsServices {
  app_rules::AccountLanes* lanes = nullptr;                // the account store's lanes; required
  std::function<platform::SessionLookup()> session;         // the signed-in session now; required
  std::function<void()> words_changed;                      // emits "dictation://words"; may be empty
  std::function<std::array<std::uint8_t, 16>()> random_id;  // new phrase ids; system random when empty
  std::chrono::milliseconds retry_after_success{std::chrono::seconds(300)};
  std::chrono::milliseconds retry_after_failure{std::chrono::seconds(10)};
};

class MyWords {
 public:
  explicit MyWords(MyWordsServices services);
  ~MyWords();  // ends and joins the thread
  MyWords(const MyWords&) = delete;
  MyWords& operator=(const MyWords&) = delete;

  // Starts "zuvo-dictation-my-words"; its first refresh runs at once. Fails when the thread
  // cannot start or was started already.
  base::Status start();
  // Asks the thread to refresh now; nothing before start.
  void wake();

  // The cached list when it belongs to the current account, else a new empty list. Never waits
  // for the store.
  std::shared_ptr<const AccountWords> current_account_words() const;
  // One read and compile; true when the cache was renewed. Called by the thread.
  bool refresh_account_words();

  std::expected<VocabularySnapshot, CommandError> read_vocabulary();
  std::expected<std::pair<AccountKey, VocabularySnapshot>, CommandError> read_account_vocabulary_guarded();

  WordsView build_words_view(std::string_view query);
  // `change` is the front end's `WordsChange` object.
  std::expected<WordsChangeOutcome, CommandError> apply_words_change(const nlohmann::json& change, std::string_view query);

 private:
  std::expected<WordsChangeOutcome, CommandError> apply_phrase_change(const nlohmann::json& change, std::string_view query);
  void thread_loop(std::stop_token stop);

  MyWordsServices services_;

  mutable std::mutex key_mu_;  // guards cache_key_
  AccountKey cache_key_;
  mutable std::shared_mutex cache_mu_;  // guards cache_
  std::shared_ptr<const AccountWords> cache_;
  std::mutex last_read_mu_;  // guards last_read_
  std::optional<std::pair<AccountKey, VocabularySnapshot>> last_read_;
  std::mutex memo_mu_;  // guards error_memo_
  std::optional<std::string> error_memo_;

  std::mutex wake_mu_;  // guards wakes_ and started_
  std::condition_variable_any wake_cv_;
  std::size_t wakes_ = 0;
  bool started_ = false;
  std::optional<base::NamedThread> thread_;
};

// ---- the hub's one service, started by the dictation start-up.
// Keeps the service, registers the wake for "platform://sign-in" through `on_sign_in` when given,
// and starts its thread. A second call keeps the first service.
base::Status start_my_words(MyWordsServices services);
// The hub's service; null before start_my_words.
MyWords* my_words_service();
// The service's list, or an empty list before start.
std::shared_ptr<const AccountWords> current_account_words();
void wake_my_words();

}  // namespace zuvo::hub::dictation::my_words
