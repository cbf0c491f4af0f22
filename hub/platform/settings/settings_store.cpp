#include "hub/platform/settings/settings_store.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <variant>

#include "base/log.h"
#include "core/settings/settings_document_reader.h"
#include "core/settings/settings_key_class.h"
#include "desktop/settings/store/settings_store.h"
#include "hub/platform/build_channel.h"
#include "hub/platform/stage_log/stage_log.h"
#include "os/files/known_folders.h"

namespace zuvo::hub::platform {
namespace {

namespace store = desktop::settings::store;
namespace cs = core::settings;
using core::settings::codec::json_object_get;
using core::settings::codec::json_object_set;
using Class = cs::SettingsKeyClass;

struct HubSettingsStore {
  std::unique_ptr<store::DesktopSettingsStore> store;
  bool developer_build = false;
};

// The slot and its lock. Operations below that take a `HubSettingsStore&` run with the lock held.
std::mutex settings_lock;
std::optional<HubSettingsStore> settings_slot;

std::mutex handle_lock;
std::optional<shell::App> app_handle_cell;
std::atomic<bool> fresh_install{false};

std::mutex neighbours_lock;
SettingsNeighbours connected;

SettingsNeighbours neighbours() {
  std::lock_guard lock(neighbours_lock);
  return connected;
}

const base::log::Logger& logger() {
  static const base::log::Logger log = base::log::for_module("zuvo_hub_lib::platform::settings");
  return log;
}

std::optional<shell::App> handle() {
  std::lock_guard lock(handle_lock);
  return app_handle_cell;
}

bool store_read_only(const HubSettingsStore& hub) {
  return cs::settings_load_state_is_read_only(hub.store->load_state());
}

bool policy_allows_diagnostics(const HubSettingsStore& hub) {
  const SettingsValue document = hub.store->effective_settings();
  const SettingsValue* member = json_object_get(document, "dataPolicy");
  if (member == nullptr) return false;
  const auto policy = cs::data_policy_from_value(*member);
  return policy && !policy->diagnostics_blocked_by_policy;
}

enum class Writer : std::uint8_t { front_end, hub, account };

// The write rules: who may change a key of which class.
bool key_writable(std::string_view key, Writer writer, bool developer_build) {
  const Class c = cs::settings_key_class(cs::SettingsKeyLayout::current_document, key);
  if (writer == Writer::account) {
    return c == Class::synced_preference || key == "readAloudVoice" || key == "readAloudSpeed" ||
           key == "readAloudLanguage" || key == "cloudCleanupModel";
  }
  switch (c) {
    case Class::synced_preference:
    case Class::device_setting:
    case Class::meeting_setting: return true;
    case Class::engine_choice:
    case Class::developer_setting: return developer_build;
    case Class::onboarding_state:
    case Class::internal_marker: return writer == Writer::hub;
    default: return false;
  }
}

SettingsWriteError not_allowed(std::string_view key) {
  return {"not_allowed", std::string(key) + " cannot be changed here"};
}
SettingsWriteError invalid(std::string_view key) { return {"invalid", "not a valid value for " + std::string(key)}; }
SettingsWriteError read_only_error() { return {"read_only", "settings are read-only"}; }
SettingsWriteError not_saved() { return {"not_saved", "the change is shown but not saved yet"}; }
SettingsWriteError unavailable() { return {"storage", "settings are not available"}; }

SettingsWriteError settings_write_refusal(const store::StoreWriteError& error) {
  using Kind = store::StoreWriteError::Kind;
  switch (error.kind) {
    case Kind::ReadOnly: return read_only_error();
    case Kind::InvalidKey: return invalid(error.text);
    case Kind::InvalidLocalEditRevisions: return invalid("syncLocalEditRevisions");
    case Kind::InvalidDocument: return invalid("document");
    case Kind::Storage: return not_saved();
    default: return {"unavailable", "diagnostics settings are waiting for report storage"};
  }
}

// Settles each notice in order; a diagnostics notice sets the write's consent.
void settle(store::DesktopSettingsStore& s, const std::vector<store::StoreNotice>& notices,
            std::optional<bool>& consent) {
  for (const store::StoreNotice& notice : notices) {
    if (const auto* permission = std::get_if<store::DiagnosticsPermission>(&notice.what)) {
      consent = permission->permitted;
    }
    s.settle_store_notice(notice.id);
  }
}

// Saves what the store holds; a parked save is finished at once with its ticket.
SettingsWriteResult settings_store_commit(store::DesktopSettingsStore& s, SettingsWriteSuccess success) {
  auto saved = s.save_settings();
  if (!saved) return std::unexpected(settings_write_refusal(saved.error()));
  if (std::holds_alternative<store::NothingToSave>(*saved)) return success;
  std::vector<store::StoreNotice> notices;
  if (const auto* parked = std::get_if<store::AwaitingAdmission>(&*saved)) {
    auto finished = s.finish_settings_save(parked->ticket);
    if (!finished) return std::unexpected(settings_write_refusal(finished.error()));
    notices = std::move(finished->notices);
  } else {
    notices = std::move(std::get<store::Committed>(*saved).notices);
  }
  settle(s, notices, success.consent);
  success.changed = true;
  return success;
}

// Applies `changes` over the effective document as one change and saves it.
SettingsWriteResult settings_store_apply(HubSettingsStore& hub, const SettingsChangeList& changes, bool from_this_pc) {
  if (store_read_only(hub)) return std::unexpected(read_only_error());
  const SettingsValue current = hub.store->effective_settings();
  SettingsValue proposal = current;
  for (const auto& [key, value] : changes) json_object_set(proposal, key, value);
  if (proposal == current) return SettingsWriteSuccess{};
  auto applied = hub.store->apply_settings_changes(proposal, !hub.developer_build, from_this_pc);
  if (!applied) return std::unexpected(settings_write_refusal(applied.error()));
  SettingsWriteSuccess success;
  settle(*hub.store, applied->notices, success.consent);
  auto committed = settings_store_commit(*hub.store, success);
  // The change is in memory even when the save found nothing new to write.
  if (committed) committed->changed = true;
  return committed;
}

// After the service lock is released: re-applies the consents when the diagnostics permission
// changed, then tells the front end of what the write did (a change shown but not saved too).
SettingsWriteResult finish(SettingsWriteResult result) {
  const bool changed = result && result->changed;
  const bool not_saved = !result && result.error().kind == "not_saved";
  if (!changed && !not_saved) return result;
  auto app = handle();
  if (!app) return result;
  if (changed && result->consent) {
    if (auto consent = neighbours().consent) {
      consent->crash_reports_apply_consent();
      consent->analytics_set_consent();
    }
  }
  (void)app->emit("platform://settings", settings_view_json(settings_view()));  // a failed emit is ignored
  return result;
}

std::expected<SettingsChangeList, SettingsWriteError> changes_from_json(
    const std::vector<std::pair<std::string, nlohmann::json>>& changes) {
  SettingsChangeList list;
  list.reserve(changes.size());
  for (const auto& [key, value] : changes) {
    auto converted = json_to_settings_value(value);
    if (!converted) return std::unexpected(SettingsWriteError{"invalid_request", "a value is not JSON"});
    list.emplace_back(key, std::move(*converted));
  }
  return list;
}

void queue_for_account(const SettingsChangeList& changes) {
  if (auto queue = neighbours().pending_settings) queue->start_pending_settings_push(changes);
}

SettingsWriteResult write_locked(Writer writer, const SettingsChangeList& changes, bool retry) {
  std::lock_guard lock(settings_lock);
  if (!settings_slot) return std::unexpected(unavailable());
  HubSettingsStore& hub = *settings_slot;
  if (retry) {
    if (store_read_only(hub)) return std::unexpected(read_only_error());
    return settings_store_commit(*hub.store, {});
  }
  for (const auto& [key, value] : changes) {
    if (!key_writable(key, writer, hub.developer_build)) return std::unexpected(not_allowed(key));
  }
  return settings_store_apply(hub, changes, writer != Writer::account);
}

std::string open_error_text(const store::StoreOpenError& error) {
  if (error.kind == store::StoreOpenError::Kind::Busy) return "the settings are in use by another process";
  return error.text;
}

}  // namespace

base::Status settings_open(shell::App& app) {
  auto known = os::known_folders_from_environment();
  if (!known) return std::unexpected(known.error());
  auto folder = os::app_data_folder(known->local_app_data, app.info().identifier);
  if (!folder) return std::unexpected(folder.error());
  return settings_open_in(app, *folder, is_developer_channel_build());
}

base::Status settings_open_in(shell::App& app, const std::filesystem::path& folder, bool developer_build,
                              store::PublicationOptions publication) {
  {
    std::lock_guard lock(handle_lock);
    if (!app_handle_cell) app_handle_cell = app;
  }
  auto report = store::open_settings_store(folder / "settings.json", publication);
  if (!report) {
    logger().warn("settings could not be opened: {}", open_error_text(report.error()));
    stage_log_write("settings open", "state=unavailable");
    return base::ok();
  }
  std::optional<bool> consent;
  settle(*report->store, report->notices, consent);
  if (report->first_save) {
    if (const auto* parked = std::get_if<store::AwaitingAdmission>(&*report->first_save)) {
      auto finished = report->store->finish_settings_save(parked->ticket);
      if (finished) {
        settle(*report->store, finished->notices, consent);
      } else {
        logger().warn("the first settings save could not be finished");
      }
    }
  }
  stage_log_write("settings open", "state=" + std::string(cs::settings_load_state_name(report->load_state)) +
                                       " revision=" + std::to_string(report->revision) +
                                       " recovered=" + (report->recovered ? "true" : "false"));
  fresh_install = report->load_state == cs::SettingsLoadState::fresh;
  std::optional<HubSettingsStore> previous;
  {
    std::lock_guard lock(settings_lock);
    previous = std::exchange(settings_slot, HubSettingsStore{std::move(report->store), developer_build});
  }
  if (previous) store::close_settings_store(std::move(previous->store));
  return base::ok();
}

void settings_connect(SettingsNeighbours neighbours) {
  std::lock_guard lock(neighbours_lock);
  connected = std::move(neighbours);
}

void settings_close() {
  std::lock_guard lock(settings_lock);
  if (!settings_slot) return;
  auto taken = std::move(settings_slot->store);
  settings_slot.reset();
  auto released = store::release_settings_store(std::move(taken));
  if (released) {
    stage_log_write("settings close", "clean");
  } else {
    store::close_settings_store(std::move(released.error().store));
    stage_log_write("settings close", "pending");
  }
}

bool settings_fresh_install() { return fresh_install; }

std::optional<nlohmann::json> settings_read_value(std::string_view key) {
  std::lock_guard lock(settings_lock);
  if (!settings_slot) return std::nullopt;
  const SettingsValue document = settings_slot->store->effective_settings();
  const SettingsValue* value = json_object_get(document, key);
  if (value == nullptr) return std::nullopt;
  return settings_value_to_json(*value);
}

std::optional<SettingsValue> settings_current_values(const std::vector<std::string>& keys) {
  std::lock_guard lock(settings_lock);
  if (!settings_slot) return std::nullopt;
  const SettingsValue document = settings_slot->store->effective_settings();
  SettingsValue out = SettingsValue::object();
  for (const std::string& key : keys) {
    if (const SettingsValue* value = json_object_get(document, key)) json_object_set(out, key, *value);
  }
  return out;
}

std::optional<cs::DataPolicy> settings_data_policy() {
  std::optional<SettingsValue> member;
  {
    std::lock_guard lock(settings_lock);
    if (!settings_slot) return std::nullopt;
    const SettingsValue document = settings_slot->store->effective_settings();
    if (const SettingsValue* value = json_object_get(document, "dataPolicy")) member = *value;
  }
  if (!member) return std::nullopt;
  auto policy = cs::data_policy_from_value(*member);
  if (!policy) return std::nullopt;
  return *policy;
}

bool settings_policy_allows_diagnostics() {
  std::lock_guard lock(settings_lock);
  return settings_slot && policy_allows_diagnostics(*settings_slot);
}

bool settings_diagnostics_permitted() {
  std::lock_guard lock(settings_lock);
  return settings_slot && !store_read_only(*settings_slot) && policy_allows_diagnostics(*settings_slot);
}

bool settings_product_analytics_enabled() {
  std::lock_guard lock(settings_lock);
  if (!settings_slot || store_read_only(*settings_slot)) return false;
  const SettingsValue document = settings_slot->store->effective_settings();
  const SettingsValue* value = json_object_get(document, "productAnalyticsEnabled");
  const bool* on = value == nullptr ? nullptr : value->as_bool();
  return on != nullptr && *on && settings_slot->store->stored_analytics_choice() == 1;
}

bool settings_read_only() {
  std::lock_guard lock(settings_lock);
  return !settings_slot || store_read_only(*settings_slot);
}

SettingsView settings_view() {
  std::lock_guard lock(settings_lock);
  SettingsView view;
  if (!settings_slot) return view;
  const HubSettingsStore& hub = *settings_slot;
  view.available = true;
  view.read_only = store_read_only(hub);
  const auto issues = hub.store->store_issues();
  if (!issues.empty()) view.issue = issues.front().second;
  const SettingsValue document = hub.store->effective_settings();
  if (const auto* members = document.as_object()) {
    core::settings::codec::SettingsObject shown;
    for (const auto& member : *members) {
      if (key_writable(member.name, Writer::front_end, hub.developer_build)) shown.push_back(member);
    }
    view.values = SettingsValue::object(std::move(shown));
  }
  return view;
}

nlohmann::json settings_view_json(const SettingsView& view) {
  nlohmann::json values = nlohmann::json::object();
  if (const auto* members = view.values.as_object()) {
    for (const auto& member : *members) values[member.name] = settings_value_to_json(member.value);
  }
  return nlohmann::json{{"available", view.available},
                        {"readOnly", view.read_only},
                        {"issue", view.issue ? nlohmann::json(*view.issue) : nlohmann::json(nullptr)},
                        {"values", std::move(values)}};
}

SettingsWriteResult settings_write(bool internal, const SettingsChangeList& changes, bool retry) {
  return finish(write_locked(internal ? Writer::hub : Writer::front_end, changes, retry));
}

SettingsWriteResult settings_apply_local(const std::vector<std::pair<std::string, nlohmann::json>>& changes) {
  auto list = changes_from_json(changes);
  if (!list) return std::unexpected(list.error());
  return settings_write(true, *list, false);
}

SettingsWriteResult settings_apply_and_queue(const std::vector<std::pair<std::string, nlohmann::json>>& changes) {
  auto list = changes_from_json(changes);
  if (!list) return std::unexpected(list.error());
  return settings_write_and_queue(true, *list);
}

SettingsWriteResult settings_write_and_queue(bool internal, const SettingsChangeList& changes) {
  auto result = settings_write(internal, changes, false);
  if (result) queue_for_account(changes);
  return result;
}

SettingsWriteResult settings_apply_account(const SettingsChangeList& changes) {
  return finish(write_locked(Writer::account, changes, false));
}

SettingsWriteResult settings_set_product_analytics(bool enabled) {
  SettingsWriteResult result;
  {
    std::lock_guard lock(settings_lock);
    if (!settings_slot) return std::unexpected(unavailable());
    result = settings_store_apply(*settings_slot, {{"productAnalyticsEnabled", SettingsValue::boolean(enabled)}},
                                  false);
  }
  return finish(std::move(result));
}

void settings_on_sign_out() {
  const auto bound = account_bound_settings_keys();
  const auto current = settings_current_values(std::vector<std::string>(bound.begin(), bound.end()));
  if (!current) return;
  const SettingsChangeList resets = settings_sign_out_resets(*current);
  if (resets.empty()) return;
  const bool saved = settings_apply_account(resets).has_value();
  stage_log_write("settings", "sign-out: " + std::to_string(resets.size()) +
                                  " synced settings back to their defaults saved=" + (saved ? "yes" : "no"));
}

std::string normalize_appearance(const std::optional<nlohmann::json>& value) {
  if (!value || !value->is_string()) return "system";
  std::string_view text = value->get_ref<const std::string&>();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower == "dark" || lower == "light" ? lower : "system";
}

}  // namespace zuvo::hub::platform
