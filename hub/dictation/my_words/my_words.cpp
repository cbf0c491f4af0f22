#include "hub/dictation/my_words/my_words.h"

#include <algorithm>
#include <exception>

#include "base/random.h"
#include "desktop/my_words_windows/word_text.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::my_words {
namespace {

using desktop::my_words_windows::builtin_packs;
using desktop::my_words_windows::lower_text;
using desktop::my_words_windows::trim_text;
using desktop::my_words_windows::VocabularyWriteOutcome;
using nlohmann::json;
using ordered = nlohmann::ordered_json;

constexpr std::string_view kStage = "my words";
constexpr std::string_view kLoadError = "Couldn\u2019t load your words. Unlock and retry.";
constexpr std::string_view kWhereLine = "Saved on this PC. They go to your account once this PC syncs.";
constexpr std::string_view kPhrasesLine = "Saved text to paste from History.";
constexpr std::string_view kExists = "This entry already exists.";
constexpr std::string_view kDeleted = "This word was deleted. Restore it?";
constexpr std::string_view kNotSaved = "Couldn\u2019t save. Your edits are still here.";

CommandError invalid(std::string message) { return CommandError{"invalid_request", std::move(message)}; }

std::optional<std::string> text_member(const json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<bool> bool_member(const json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

// A `NewEntry` object: `kind`, `text` and `replacement` (text or null).
std::optional<NewEntry> entry_member(const json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_object()) return std::nullopt;
  auto kind = text_member(*it, "kind");
  auto text = text_member(*it, "text");
  if (!kind || !text) return std::nullopt;
  NewEntry entry{std::move(*kind), std::move(*text), std::nullopt};
  if (const auto r = it->find("replacement"); r != it->end() && !r->is_null()) {
    if (!r->is_string()) return std::nullopt;
    entry.replacement = r->get<std::string>();
  }
  return entry;
}

ordered entry_json(const NewEntry& entry) {
  ordered out;
  out["kind"] = entry.kind;
  out["text"] = entry.text;
  out["replacement"] = entry.replacement ? ordered(*entry.replacement) : ordered(nullptr);
  return out;
}

std::array<std::uint8_t, 16> system_random_id() {
  std::array<std::uint8_t, 16> out{};
  base::fill_random(out);
  return out;
}

}  // namespace

bool same_account(const AccountKey& a, const AccountKey& b) {
  using Kind = AccountKey::Kind;
  if (a.kind == Kind::nobody && b.kind == Kind::nobody) return true;
  return a.kind == Kind::account && b.kind == Kind::account && a.account == b.account;
}

AccountKey account_key_of(const platform::SessionLookup& session) {
  switch (session.kind) {
    case platform::SessionLookupKind::nobody:
      return {AccountKey::Kind::nobody, {}};
    case platform::SessionLookupKind::signed_in:
      if (session.key) return {AccountKey::Kind::account, session.key->account};
      break;
    case platform::SessionLookupKind::unreadable:
      break;
  }
  return {AccountKey::Kind::unreadable, {}};
}

std::vector<WordsViewEntry> words_view_entries(const VocabularySnapshot& snapshot, WordsList list, std::string_view query) {
  const std::string needle = lower_text(trim_text(query));
  std::vector<std::pair<std::string, WordsViewEntry>> keyed;
  for (const auto& e : snapshot.entities) {
    if (e.tombstone) continue;
    const bool wanted = list == WordsList::snippets ? e.kind == "snippet"
                                                    : (e.kind == "correction" || e.kind == "filler" || e.kind == "term");
    if (!wanted) continue;
    std::string lowered = lower_text(e.text);
    if (!needle.empty() && lowered.find(needle) == std::string::npos &&
        !(e.replacement && lower_text(*e.replacement).find(needle) != std::string::npos)) {
      continue;
    }
    keyed.emplace_back(std::move(lowered), WordsViewEntry{e.entity, e.kind, e.text, e.replacement, e.enabled});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.text < b.second.text;
  });
  std::vector<WordsViewEntry> out;
  for (auto& [key, entry] : keyed) out.push_back(std::move(entry));
  return out;
}

ordered words_view_json(const WordsView& view) {
  const auto entries = [](const std::vector<WordsViewEntry>& list) {
    ordered out = ordered::array();
    for (const WordsViewEntry& e : list) {
      ordered row;
      row["entity"] = e.entity;
      row["kind"] = e.kind;
      row["text"] = e.text;
      row["replacement"] = e.replacement ? ordered(*e.replacement) : ordered(nullptr);
      row["enabled"] = e.enabled;
      out.push_back(std::move(row));
    }
    return out;
  };
  ordered out;
  out["loaded"] = view.loaded;
  out["error"] = view.error ? ordered(*view.error) : ordered(nullptr);
  out["dictionary"] = entries(view.dictionary);
  out["snippets"] = entries(view.snippets);
  out["whereLine"] = view.where_line ? ordered(*view.where_line) : ordered(nullptr);
  if (view.phrases) {
    ordered phrases = ordered::array();
    for (const auto& row : *view.phrases) {
      ordered item;
      item["entity"] = row.entity;
      item["name"] = row.name;
      item["text"] = row.text;
      phrases.push_back(std::move(item));
    }
    out["phrases"] = std::move(phrases);
  } else {
    out["phrases"] = nullptr;
  }
  ordered packs = ordered::array();
  for (const auto& [id, on] : view.packs) {
    const auto* pack = desktop::my_words_windows::builtin_pack(id);
    ordered row;
    row["id"] = id;
    row["name"] = pack ? std::string(pack->title) : id;
    row["description"] = pack ? std::string(pack->description) : std::string();
    row["on"] = on;
    packs.push_back(std::move(row));
  }
  out["packs"] = std::move(packs);
  out["phrasesLine"] = std::string(kPhrasesLine);
  return out;
}

std::string words_change_outcome_text(const WordsChangeOutcome& outcome) {
  ordered out;
  out["view"] = words_view_json(outcome.view);
  out["refusal"] = outcome.refusal ? ordered(*outcome.refusal) : ordered(nullptr);
  out["restore"] = outcome.restore ? entry_json(*outcome.restore) : ordered(nullptr);
  return out.dump(-1, ' ', false, ordered::error_handler_t::replace);
}

MyWords::MyWords(MyWordsServices services)
    : services_(std::move(services)), cache_(std::make_shared<const AccountWords>()) {
  if (!services_.random_id) services_.random_id = system_random_id;
}

MyWords::~MyWords() {
  if (thread_) {
    thread_->request_stop();
    wake_cv_.notify_all();
    thread_.reset();
  }
}

base::Status MyWords::start() {
  {
    std::lock_guard lock(wake_mu_);
    if (started_) return base::fail("already_started", "my words already runs");
    started_ = true;
  }
  auto thread = base::NamedThread::spawn("zuvo-dictation-my-words", [this](std::stop_token stop) { thread_loop(stop); });
  if (!thread) return std::unexpected(thread.error());
  thread_.emplace(std::move(*thread));
  return base::ok();
}

void MyWords::wake() {
  {
    std::lock_guard lock(wake_mu_);
    if (!started_) return;
    ++wakes_;
  }
  wake_cv_.notify_all();
}

void MyWords::thread_loop(std::stop_token stop) {
  std::chrono::milliseconds wait{0};
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(wake_mu_);
      if (wait.count() > 0) wake_cv_.wait_for(lock, stop, wait, [&] { return wakes_ > 0; });
      if (stop.stop_requested()) return;
      wakes_ = 0;  // every queued wake is served by this one refresh
    }
    bool good = false;
    try {
      good = refresh_account_words();
    } catch (const std::exception&) {
      good = false;  // an abnormal end counts as a failed refresh
    }
    wait = good ? services_.retry_after_success : services_.retry_after_failure;
  }
}

std::shared_ptr<const AccountWords> MyWords::current_account_words() const {
  const AccountKey now = account_key_of(services_.session());
  {
    std::lock_guard lock(key_mu_);
    if (!same_account(now, cache_key_)) return std::make_shared<const AccountWords>();
  }
  std::shared_lock lock(cache_mu_);
  return cache_;
}

std::expected<VocabularySnapshot, CommandError> MyWords::read_vocabulary() {
  auto answer = services_.lanes->lane_request("vocabulary", json{{"command", "project"}, {"collection", "vocabulary"}});
  if (!answer) return std::unexpected(answer.error());
  auto snapshot = desktop::my_words_windows::read_vocabulary_snapshot(*answer);
  if (!snapshot) return std::unexpected(CommandError{"sync_store", "the words could not be read"});
  return std::move(*snapshot);
}

std::expected<std::pair<AccountKey, VocabularySnapshot>, CommandError> MyWords::read_account_vocabulary_guarded() {
  const AccountKey before = account_key_of(services_.session());
  auto snapshot = read_vocabulary();
  if (!snapshot) return std::unexpected(snapshot.error());
  const AccountKey after = account_key_of(services_.session());
  if (!same_account(before, after)) {
    return std::unexpected(CommandError{"account_changed", "the account changed during the read"});
  }
  return std::pair{after, std::move(*snapshot)};
}

bool MyWords::refresh_account_words() {
  auto read = read_account_vocabulary_guarded();
  if (!read) {
    bool log = false;
    {
      std::lock_guard lock(memo_mu_);
      if (error_memo_ != read.error().kind) {
        error_memo_ = read.error().kind;
        log = true;
      }
    }
    if (log) {
      platform::stage_log_write(kStage, "not read (" + read.error().kind +
                                            "), keeping the last copy; trying again every 10 s");
    }
    return false;
  }
  auto words = std::make_shared<const AccountWords>(desktop::my_words_windows::compile_account_vocabulary(read->second));
  {
    std::lock_guard lock(memo_mu_);
    error_memo_.reset();
  }
  platform::stage_log_write(kStage, "read: " + desktop::my_words_windows::account_words_summary(*words));
  std::shared_ptr<const AccountWords> old;
  {
    std::unique_lock lock(cache_mu_);
    old = std::exchange(cache_, std::move(words));
  }
  old.reset();  // released outside the lock
  {
    std::lock_guard lock(key_mu_);
    cache_key_ = read->first;
  }
  {
    std::lock_guard lock(last_read_mu_);
    last_read_ = std::move(*read);
  }
  if (services_.words_changed) services_.words_changed();
  return true;
}

WordsView MyWords::build_words_view(std::string_view query) {
  WordsView view;
  auto read = read_account_vocabulary_guarded();
  if (read) {
    std::lock_guard lock(last_read_mu_);
    last_read_ = std::move(*read);
  } else {
    view.error = std::string(kLoadError);
  }
  if (auto projection = services_.lanes->lane_request("phrases", json{{"command", "project"}, {"collection", "phrases"}})) {
    view.phrases = desktop::phrases_windows::phrase_rows(*projection, query);
  }
  const AccountKey now = account_key_of(services_.session());
  std::lock_guard lock(last_read_mu_);
  const bool matches = last_read_ && same_account(last_read_->first, now);
  for (const auto& pack : builtin_packs()) {
    bool on = false;
    if (matches) {
      on = std::any_of(last_read_->second.entities.begin(), last_read_->second.entities.end(), [&](const auto& e) {
        return !e.tombstone && e.kind == "pack" && e.text == pack.id && e.enabled;
      });
    }
    view.packs.emplace_back(std::string(pack.id), on);
  }
  if (matches) {
    view.dictionary = words_view_entries(last_read_->second, WordsList::dictionary, query);
    view.snippets = words_view_entries(last_read_->second, WordsList::snippets, query);
    view.loaded = true;
  }
  if (!services_.lanes->account_store_open()) view.where_line = std::string(kWhereLine);
  return view;
}

std::expected<WordsChangeOutcome, CommandError> MyWords::apply_phrase_change(const json& change, std::string_view query) {
  const std::string kind = change["kind"];
  std::optional<json> command;
  if (kind == "addPhrase") {
    const auto name = text_member(change, "name");
    const auto text = text_member(change, "text");
    if (!name || !text) return std::unexpected(invalid("not a valid words change"));
    auto projection = services_.lanes->lane_request("phrases", json{{"command", "project"}, {"collection", "phrases"}});
    if (!projection) return std::unexpected(projection.error());
    command = desktop::phrases_windows::phrase_create_command(*projection, services_.random_id(), *name, *text);
  } else {
    const auto entity = text_member(change, "entity");
    if (!entity) return std::unexpected(invalid("not a valid words change"));
    auto projection = services_.lanes->lane_request("phrases", json{{"command", "project"}, {"collection", "phrases"}});
    if (!projection) return std::unexpected(projection.error());
    command = desktop::phrases_windows::phrase_delete_command(*projection, *entity);
  }
  if (!command) return std::unexpected(invalid("not a phrase to save"));
  if (auto sent = services_.lanes->lane_request("phrases", *command); !sent) return std::unexpected(sent.error());
  platform::stage_log_write(kStage, "phrases changed");
  wake();
  return WordsChangeOutcome{build_words_view(query), std::nullopt, std::nullopt};
}

std::expected<WordsChangeOutcome, CommandError> MyWords::apply_words_change(const json& change, std::string_view query) {
  namespace w = desktop::my_words_windows;
  const auto kind = change.is_object() ? text_member(change, "kind") : std::nullopt;
  if (!kind) return std::unexpected(invalid("not a valid words change"));
  if (*kind == "addPhrase" || *kind == "deletePhrase") return apply_phrase_change(change, query);

  // Read the members before the store, so a malformed change reads nothing.
  std::optional<NewEntry> entry;
  std::optional<std::string> entity;
  std::optional<bool> on;
  bool built = true;
  if (*kind == "word" || *kind == "filler") {
    const auto text = text_member(change, "text");
    if (!text) return std::unexpected(invalid("not a valid words change"));
    entry = *kind == "word" ? w::word_entry(*text) : w::filler_entry(*text);
    built = entry.has_value();
  } else if (*kind == "replacement") {
    const auto heard = text_member(change, "heard");
    const auto written = text_member(change, "written");
    if (!heard || !written) return std::unexpected(invalid("not a valid words change"));
    entry = w::correction_entry(*heard, *written);
    built = entry.has_value();
  } else if (*kind == "snippet") {
    const auto trigger = text_member(change, "trigger");
    const auto expansion = text_member(change, "expansion");
    if (!trigger || !expansion) return std::unexpected(invalid("not a valid words change"));
    entry = w::snippet_entry(*trigger, *expansion);
    built = entry.has_value();
  } else if (*kind == "restore" || *kind == "edit") {
    entry = entry_member(change, "entry");
    if (!entry) return std::unexpected(invalid("not a valid words change"));
    if (*kind == "edit" && !(entity = text_member(change, "entity"))) return std::unexpected(invalid("not a valid words change"));
  } else if (*kind == "delete" || *kind == "enabled") {
    entity = text_member(change, "entity");
    if (!entity) return std::unexpected(invalid("not a valid words change"));
    if (*kind == "enabled" && !(on = bool_member(change, "on"))) return std::unexpected(invalid("not a valid words change"));
  } else if (*kind == "pack") {
    entity = text_member(change, "id");
    on = bool_member(change, "on");
    if (!entity || !on) return std::unexpected(invalid("not a valid words change"));
  } else {
    return std::unexpected(invalid("not a valid words change"));
  }

  auto snapshot = read_vocabulary();
  if (!snapshot) return std::unexpected(snapshot.error());
  if (!built) return std::unexpected(invalid("an empty entry"));

  VocabularyWriteOutcome outcome;
  if (*kind == "restore") outcome = w::restore_vocabulary_entry(*snapshot, *entry);
  else if (*kind == "edit") outcome = w::edit_vocabulary_entry(*snapshot, *entity, *entry);
  else if (*kind == "delete") outcome = w::delete_vocabulary_entry(*snapshot, *entity);
  else if (*kind == "enabled") outcome = w::enable_vocabulary_entry(*snapshot, *entity, *on);
  else if (*kind == "pack") outcome = w::switch_vocabulary_pack(*snapshot, *entity, *on);
  else outcome = w::add_vocabulary_entry(*snapshot, *entry);

  std::optional<std::string> refusal;
  std::optional<NewEntry> restore;
  switch (outcome.kind) {
    case VocabularyWriteOutcome::Kind::command:
      if (auto sent = services_.lanes->lane_request("vocabulary", outcome.command); !sent) {
        return std::unexpected(sent.error());
      }
      break;
    case VocabularyWriteOutcome::Kind::exists:
      refusal = std::string(kExists);
      break;
    case VocabularyWriteOutcome::Kind::deleted:
      refusal = std::string(kDeleted);
      restore = entry;
      break;
    case VocabularyWriteOutcome::Kind::missing:
    case VocabularyWriteOutcome::Kind::invalid:
      refusal = std::string(kNotSaved);
      break;
    case VocabularyWriteOutcome::Kind::unchanged:
      break;
  }
  wake();
  return WordsChangeOutcome{build_words_view(query), std::move(refusal), std::move(restore)};
}

namespace {

std::mutex& service_mu() {
  static std::mutex mu;
  return mu;
}
std::unique_ptr<MyWords>& service_slot() {
  static std::unique_ptr<MyWords> slot;  // set once; lives until the process ends
  return slot;
}

}  // namespace

base::Status start_my_words(MyWordsServices services) {
  MyWords* service = nullptr;
  {
    std::lock_guard lock(service_mu());
    if (service_slot()) return base::ok();
    service_slot() = std::make_unique<MyWords>(std::move(services));
    service = service_slot().get();
  }
  return service->start();
}

MyWords* my_words_service() {
  std::lock_guard lock(service_mu());
  return service_slot().get();
}

std::shared_ptr<const AccountWords> current_account_words() {
  if (MyWords* service = my_words_service()) return service->current_account_words();
  return std::make_shared<const AccountWords>();
}

void wake_my_words() {
  if (MyWords* service = my_words_service()) service->wake();
}

}  // namespace zuvo::hub::dictation::my_words
