#include "hub/dictation/history/history_owner.h"

#include <atomic>
#include <limits>
#include <mutex>

#include <fmt/format.h>

#include "base/time.h"
#include "base/utf.h"
#include "desktop/history/store/source_file.h"
#include "desktop/history_windows/favorite_toggle.h"
#include "desktop/history_windows/favorites.h"
#include "desktop/history_windows/sealed_rows.h"
#include "hub/dictation/history/history_log.h"
#include "hub/dictation/history/take_records.h"

namespace zuvo::hub::dictation::history {
namespace {

using nlohmann::json;

std::atomic<std::uint64_t>& write_activity() {
  static std::atomic<std::uint64_t> count{0};
  return count;
}

struct KnownExecutables {
  std::mutex mutex;
  std::map<std::string, std::string> map;
};
KnownExecutables& known_executables() {
  static KnownExecutables known;
  return known;
}

void remember_history_executables(const HistoryRows& rows) {
  auto& known = known_executables();
  std::lock_guard lock(known.mutex);
  for (const auto& row : rows) {
    if (!row.readable) continue;
    auto exe = hw::history_json_exe(row.entry);
    if (!exe) continue;
    std::string path = std::move(*exe);
    auto slash = path.find_last_of("\\/");
    std::string name = base::ascii_lower(slash == std::string::npos ? path : path.substr(slash + 1));
    if (!name.empty()) known.map.insert_or_assign(std::move(name), std::move(path));
  }
}

// A source's bytes; none when missing or not readable safely.
std::optional<std::string> read_or_none(const std::filesystem::path& path) {
  auto bytes = desktop::history::store::read_source(path);
  return bytes ? std::move(*bytes) : std::nullopt;
}

void schedule_event(HistoryOwner& owner) {
  ++owner.view_revision;
  if (!owner.event_deadline) owner.event_deadline = std::chrono::steady_clock::now() + kEventDebounce;
}

}  // namespace

std::optional<std::string> HistoryOwner::signed_in() const {
  return context && context->signed_in_account ? context->signed_in_account() : std::nullopt;
}

std::int32_t HistoryOwner::offset_minutes() const {
  return context && context->local_utc_offset_minutes ? context->local_utc_offset_minutes() : 0;
}

std::uint64_t history_write_activity() { return write_activity().load(); }

std::optional<std::string> known_history_executable(std::string_view file_name) {
  auto& known = known_executables();
  std::lock_guard lock(known.mutex);
  auto it = known.map.find(base::ascii_lower(file_name));
  if (it == known.map.end()) return std::nullopt;
  return it->second;
}

std::string history_account_key(std::string_view environment, std::string_view account) {
  return std::string(environment) + ":" + base::ascii_lower(account);
}

std::optional<std::pair<std::string, std::uint32_t>> read_retention_confirmation(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  json value = json::parse(*bytes, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  auto days = value.find("days");
  auto environment = value.find("environment");
  auto account = value.find("account");
  if (days == value.end() || !days->is_number_integer() || environment == value.end() || !environment->is_string() ||
      account == value.end() || !account->is_string()) {
    return std::nullopt;
  }
  if (days->is_number_unsigned()) {
    auto d = days->get<std::uint64_t>();
    if (d < 1 || d > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return std::pair{history_account_key(environment->get<std::string>(), account->get<std::string>()),
                     static_cast<std::uint32_t>(d)};
  }
  auto d = days->get<std::int64_t>();
  if (d < 1 || d > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return std::pair{history_account_key(environment->get<std::string>(), account->get<std::string>()),
                   static_cast<std::uint32_t>(d)};
}

std::map<std::string, std::set<std::string>> load_history_deletes(const std::optional<std::string>& bytes) {
  std::map<std::string, std::set<std::string>> out;
  if (!bytes) return out;
  json value = json::parse(*bytes, nullptr, false);
  if (!value.is_object()) return {};
  auto accounts = value.find("accounts");
  if (accounts == value.end() || !accounts->is_object()) return {};
  for (const auto& [key, keys] : accounts->items()) {
    if (!keys.is_array()) continue;
    for (const auto& k : keys) {
      if (k.is_string()) out[key].insert(k.get<std::string>());
    }
  }
  return out;
}

HistoryOwner open_history_owner(std::shared_ptr<const HistoryContext> context, const std::filesystem::path& folder,
                                const StoreOpener& open_store) {
  HistoryOwner owner;
  owner.context = std::move(context);
  owner.folder = folder;
  owner.last_library_step = std::chrono::steady_clock::now();

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    history_log(fmt::format("no History folder ({}): History is off this run", ec.message()));
    return owner;
  }
  if (!open_store) {
    history_log("no History store: History is off this run");
    return owner;
  }
  auto opened = open_store(folder);
  if (!opened) {
    history_log(fmt::format("the History owner did not open ({}): History is off this run", opened.error().code));
    return owner;
  }
  auto& store = opened->store;
  auto check = store.inspect_history();
  if (!check) {
    history_log(fmt::format("launch check failed ({}): History is off this run", check.error().code));
    return owner;
  }
  history_log("launch check: " + *check);

  auto bytes = desktop::history::store::read_source(folder / std::string(desktop::history::store::kHistorySourceName));
  if (!bytes) {
    history_log(fmt::format("History could not be read ({}): History is off this run", bytes.error().code));
    return owner;
  }
  auto read = hw::read_history_rows(bytes->value_or(std::string()), opened->sealer);
  if (!read) {
    // The launch check let it through, so it changed since: leave it alone this run.
    history_log("History is not readable: History is off this run");
    return owner;
  }
  history_log(fmt::format("read {} rows ({} sealed, {} locked, {} plain)", read->rows.size(), read->sealed,
                          read->locked, read->plain));
  owner.rows = std::move(read->rows);
  remember_history_executables(owner.rows);
  owner.sealer = std::move(opened->sealer);
  owner.store.emplace(std::move(store));

  auto favorites = desktop::history::store::read_source(folder / "favorites.json");
  if (!favorites) {
    history_log(fmt::format("favorites not read ({}): stars stay as they are this run", favorites.error().code));
    owner.favorites.unreadable = true;
  } else {
    owner.favorites = hw::read_favorites_file(favorites->value_or(std::string()), owner.sealer);
    if (owner.favorites.unreadable) {
      history_log("favorites not readable: the file stays; stars stay as they are this run");
    } else {
      history_log(fmt::format("read {} favorites", owner.favorites.items.size()));
    }
  }

  owner.owed_library_deletes = load_history_deletes(read_or_none(folder / "history-deletes.json"));
  owner.confirmed_retention = read_retention_confirmation(read_or_none(folder / "history-retention-confirmed.json"));
  publish_word_series(owner);
  return owner;
}

bool save_history_rows(HistoryOwner& owner, std::string_view reason) {
  if (!owner.on()) return false;
  ++write_activity();
  const auto started = std::chrono::steady_clock::now();
  bool saved = false;
  auto bytes = hw::write_history_rows(owner.rows, owner.sealer);
  base::Status written = bytes ? owner.store->publish_source(desktop::history::store::kHistorySourceName, *bytes)
                               : base::Status(std::unexpected(bytes.error()));
  if (!written) {
    history_log(fmt::format("not saved ({}): {}", reason, written.error().code));
  } else {
    publish_word_series(owner);
    schedule_event(owner);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    history_log(fmt::format("saved ({}): {} rows", reason, owner.rows.size()), static_cast<std::uint64_t>(ms.count()));
    saved = true;
  }
  --write_activity();
  return saved;
}

void mark_history_changed(HistoryOwner& owner) { schedule_event(owner); }

std::string history_environment(const HistoryOwner& owner) {
  return owner.context && owner.context->environment_label ? owner.context->environment_label() : std::string("prod");
}

base::Status save_history_favorites(HistoryOwner& owner) {
  if (!owner.on()) return base::fail("unavailable");
  auto bytes = hw::seal_favorites_payload(owner.favorites, owner.sealer);
  if (!bytes) return std::unexpected(bytes.error());
  return owner.store->publish_source("favorites.json", *bytes);
}

std::expected<bool, std::string> toggle_history_favorite(HistoryOwner& owner, std::string_view id) {
  if (!owner.on()) return std::unexpected(std::string("unavailable"));
  const auto kept = owner.favorites;
  auto toggled = hw::toggle_entry_favorite(owner.rows, owner.favorites, id, owner.signed_in(), base::unix_ms_now());
  if (!toggled) {
    switch (toggled.error()) {
      case hw::FavoriteRefusal::unreadable: return std::unexpected(std::string("unreadable"));
      case hw::FavoriteRefusal::not_found: return std::unexpected(std::string("missing"));
      case hw::FavoriteRefusal::not_allowed: return std::unexpected(std::string("not_allowed"));
    }
  }
  if (auto saved = save_history_favorites(owner); !saved) {
    history_log("favorites not saved: " + saved.error().code);
    owner.favorites = kept;
    return std::unexpected(std::string("not_saved"));
  }
  history_log(fmt::format("take {} {}", id8(id), *toggled ? "starred" : "unstarred"));
  schedule_event(owner);
  return *toggled;
}

std::optional<std::string> edit_history_row(HistoryOwner& owner, std::string_view id, std::string_view from,
                                            std::string_view text) {
  if (!owner.on()) return "unavailable";
  const auto account = owner.signed_in();
  const json* row = hw::find_named_record(owner.rows, id);
  if (!row || !hw::history_entry_owned_by(*row, account)) return "missing";
  auto current = row->find("text");
  const std::string before = current != row->end() && current->is_string() ? current->get<std::string>() : "";
  if (before != from) return "changed";
  auto delivery = row->find("delivery");
  std::optional<std::string> reason;
  if (delivery != row->end() && delivery->is_object()) {
    auto r = delivery->find("reason");
    if (r != delivery->end() && r->is_string()) reason = r->get<std::string>();
  }
  if (hw::history_delivery_in_flight(*row) || reason == "secureField" ||
      reason == "targetPrivacyUnconfirmed" || text == before) {
    return "not_allowed";
  }
  const json previous = *row;
  hw::set_history_text(*hw::entry_to_change(owner.rows, id), text, std::nullopt);
  if (!save_history_rows(owner, "edit")) {
    if (json* again = hw::entry_to_change(owner.rows, id)) *again = previous;
    return "not_saved";
  }
  if (owner.context && owner.context->learn_from_history_edit) {
    std::string raw;
    auto origin = previous.find("transcriptOrigin");
    if (origin != previous.end() && origin->is_object() && !origin->contains("unavailableReason")) {
      auto r = origin->find("rawTranscript");
      if (r != origin->end() && r->is_string() && r->get<std::string>().find_first_not_of(" \t\r\n") != std::string::npos) {
        raw = r->get<std::string>();
      }
    }
    owner.context->learn_from_history_edit(std::string(from), std::string(text), std::move(raw));
  }
  return std::nullopt;
}

}  // namespace zuvo::hub::dictation::history
