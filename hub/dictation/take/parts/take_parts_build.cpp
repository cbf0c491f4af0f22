#include "hub/dictation/take/parts/take_parts_build.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "hub/dictation/take/links/take_id.h"
#include "hub/dictation/take/online/online_side.h"
#include "hub/dictation/take/online/session_token.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::take {

namespace {

constexpr std::string_view kStage = "online take";
constexpr std::size_t kFallbackTakesKept = 16;

void log(TakeId id, std::string_view text) { platform::stage_log_write(kStage, take_log_prefix(id) + " " + std::string(text)); }

std::string file_name(std::string_view path) {
  const auto cut = path.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// The style line's tone and own-instructions flag, read from the style object.
std::pair<std::string, bool> style_tone(const std::optional<std::string>& object) {
  std::string tone = "neutral";
  bool own = false;
  if (!object) return {tone, own};
  const auto style = nlohmann::json::parse(*object, nullptr, false);
  if (!style.is_object()) return {tone, own};
  if (auto f = style.find("formatting"); f != style.end() && f->is_object()) {
    if (auto t = f->find("tone"); t != f->end() && t->is_string()) tone = t->get<std::string>();
  }
  if (auto i = style.find("instructions"); i != style.end() && i->is_string()) own = !i->get_ref<const std::string&>().empty();
  return {tone, own};
}

// take_upload_decision for an online take: the HTTP upload when it is available and translating.
bool goes_by_http_upload(bool http_upload_available, bool translation) {
  if (!http_upload_available) return false;  // "http_upload_unavailable": the realtime line
  return translation;                        // "translation"
}

// The online route: the record, or the failure text F.
std::expected<TakeParts, std::string> start_online(TakeThreadState& state, TakeId take_id,
                                                   const std::shared_ptr<CaptureHandle>& capture,
                                                   std::shared_ptr<HistorySpoolHandle>& history_spool,
                                                   const TakePartsServices& services, const os::Clock& clock,
                                                   online::OnlineStartInput input, bool has_translation) {
  if (!state.online || !state.online->lines.executor) return std::unexpected(std::string("no executor"));
  auto binding = services.current_sign_in_binding();
  if (!binding) {
    if (binding.error() == "not_signed_in") return std::unexpected(std::string(kNotSignedIn));
    return std::unexpected("no identity (" + binding.error() + ")");
  }
  if (services.cloud_identity_missing()) return std::unexpected(std::string("refused: account_unresolved"));
  auto origin = services.speech_service_origin();
  if (!origin) return std::unexpected(std::string("no speech service in this build"));
  auto address = online::realtime_socket_url(*origin);
  if (!address) return std::unexpected(std::string("the speech service is not https"));
  auto& circuit = state.online->circuit;
  circuit.note_account_epoch(binding->account_epoch);
  const bool http_upload = goes_by_http_upload(has_translation, has_translation);
  auto receipt = circuit.admit();
  if (!receipt) return std::unexpected(receipt.error());

  input.take_id = take_id;
  input.capture = services.capture_buffer ? services.capture_buffer(capture) : nullptr;
  input.binding = *binding;
  input.origin = *origin;
  input.socket_address = *address;
  input.http_upload = http_upload;
  input.admission = *receipt;
  auto parts = online::build_take_request(state.online->lines, services.online_start, std::move(input), history_spool, clock);
  if (!parts) {
    circuit.abandon(*receipt);
    return std::unexpected(parts.error());
  }
  return parts;
}

}  // namespace

std::expected<bool, std::string> build_take_parts(TakeThreadState& state, TakeId take_id,
                                                  const std::shared_ptr<CaptureHandle>& capture,
                                                  std::shared_ptr<HistorySpoolHandle> history_spool,
                                                  const TakePartsServices& services, const os::Clock& clock) {
  const std::optional<std::string> user_id = services.signed_in_user_id();
  const bool ask = services.is_ask_take(take_id);

  std::optional<std::string> app_path;
  TakeAppRule rule;
  if (!ask) {
    if (!user_id) return std::unexpected(std::string(kNotSignedIn));
    if (services.welcome_guide_showing() && !services.foreground_is_this_process() &&
        services.sign_in_status_signed_in()) {
      return std::unexpected(std::string(kSetupNotFinished));
    }
    app_path = services.foreground_app_path();
    if (app_path) rule = services.app_rule_for(*app_path);
  }
  if (services.remote_style_name) {
    if (auto style = services.remote_style_name(take_id)) rule.writing_style = std::move(style);
  }
  const std::optional<std::string> app_name = app_path ? std::optional(file_name(*app_path)) : std::nullopt;
  if (rule.sets_anything()) {
    log(take_id, fmt::format("app rule for {}: dictation {}, language {}, cleanup {}, writing {}, auto-submit {}",
                             app_name.value_or("?"), rule_value_text(rule.dictation), rule_value_text(rule.language),
                             rule_value_text(rule.cleanup), rule_value_text(rule.writing_style),
                             rule_value_text(rule.auto_submit)));
  }
  if (rule.dictation == false) return std::unexpected(std::string(kDictationOffForApp));

  const TakeSettings settings = services.settings();
  const std::optional<std::string_view> app_view = app_path ? std::optional<std::string_view>(*app_path) : std::nullopt;
  ResolvedOptions options =
      resolve_take_options(ask, app_view, rule, settings, services.dictation_language_selection());
  auto words = services.current_account_words();
  if (!ask) log(take_id, "my words: " + (words ? words->summary : std::string()));

  TakeStyle style;
  std::optional<TranslationRequest> translation;
  if (!ask) {
    style = services.resolve_take_style(app_view, rule.writing_style, settings, options);
    const auto [tone, own] = style_tone(style.object);
    log(take_id, fmt::format("style: kind {}, level {}, tone {}, own instructions {}", style.kind, options.cleanup_level,
                             tone, own));
    if (options.translation_target) {
      translation = TranslationRequest{*options.translation_target, options.language_selection, options.cleanup_level,
                                       style.kind, style.object, options.marker_style, {}, {}};
    }
  }
  const std::optional<std::string> destination = ask ? std::nullopt : std::optional(style.kind);
  const bool local_model = !ask && services.local_speech_list_contains(options.language_selection);

  // The route.
  std::string route;
  std::optional<std::string> this_pc_failure;
  const auto this_pc = [&](std::string label, bool chosen, std::shared_ptr<const AccountWords> take_words) {
    route = std::move(label);
    auto started = services.start_take_on_this_pc(
        state, {take_id, capture, history_spool, user_id, options.language_selection, std::move(take_words), chosen, route});
    if (!started) this_pc_failure = started.error();
  };
  if (services.take_runs_on_this_pc(app_view)) {
    this_pc("this_pc", true, words);
  } else if (local_model && !services.network_online()) {
    this_pc("offline", false, words);
  } else {
    online::OnlineStartInput input;
    input.user_id = user_id;
    input.language_selection = options.language_selection;
    input.words = words;
    input.local_model_ready = local_model;
    input.options = {options.cleanup_level, destination, ask ? std::nullopt : style.object, options.lists_allowed,
                     options.marker_style, options.language_selection};
    auto parts = start_online(state, take_id, capture, history_spool, services, clock, std::move(input),
                              translation.has_value());
    if (parts) {
      route = "online";
      state.live_takes[take_id] = TakeRecord{take_id, std::make_shared<TakeParts>(std::move(*parts))};
    } else if (local_model) {
      log(take_id, "online did not start (" + parts.error() + "): this PC");
      this_pc("online_unavailable", false, services.current_account_words());
    } else {
      return std::unexpected(parts.error());
    }
  }
  if (this_pc_failure) return std::unexpected(*this_pc_failure);

  auto found = state.live_takes.find(take_id);
  if (found == state.live_takes.end() || !found->second.parts) return false;
  TakeParts& record = *found->second.parts;
  const bool on_this_pc = route != "online";
  const bool fell_back = route == "offline" || route == "online_unavailable";
  const bool cleanup_on = options.cleanup_level != "off";

  record.route = route;
  record.on_this_pc = on_this_pc;
  record.signed_in_user_id = user_id;
  record.app_path = app_path;
  record.app_name = app_name;
  record.auto_submit = options.auto_submit;
  record.cleanup_on = cleanup_on;
  if (cleanup_on) {
    record.options = TakeOptions{options.cleanup_level, options.language_selection, destination,
                                 ask ? std::nullopt : style.object, options.lists_allowed, options.list_marker};
  }
  if (on_this_pc && cleanup_on && services.local_cleanup_prepare) services.local_cleanup_prepare("this PC take");

  if (on_this_pc && !ask) {
    const bool live_words = settings.pill_live_words != "off";
    auto stop = std::make_unique<LivePartsStop>();
    const bool started =
        services.start_live_parts && services.start_live_parts({take_id, capture, options.language_selection, live_words, stop->token()});
    auto& registry = services.live_parts ? *services.live_parts : live_parts_registry();
    registry.insert(take_id, {started, std::move(stop)});
  }

  if (fell_back && translation) record.unapplied_translation_target = translation->target;
  if (!on_this_pc && translation) {
    record.translation = std::move(translation);
    log(take_id, "translate to " + record.translation->target);
  }
  const auto& target = record.translation ? std::optional(record.translation->target) : record.unapplied_translation_target;
  if (record.history_spool && target && services.history_spool_send_target) {
    services.history_spool_send_target(record.history_spool, *target);
  }

  record.this_pc = !on_this_pc && local_model && !record.translation ? ThisPcSlot::waiting : ThisPcSlot::none;
  record.hedge_reason.reset();
  record.race_armed = false;
  record.line_silent = false;
  record.this_pc_ready_at.reset();

  if (route == "online" && !ask && services.note_take_route) services.note_take_route("onlineReady");
  if (fell_back) {
    state.recent_fallback_takes.push_back(take_id);
    while (state.recent_fallback_takes.size() > kFallbackTakesKept) {
      state.recent_fallback_takes.erase(std::ranges::min_element(state.recent_fallback_takes));
    }
  }
  return record.history_spool != nullptr;
}

}  // namespace zuvo::hub::dictation::take
