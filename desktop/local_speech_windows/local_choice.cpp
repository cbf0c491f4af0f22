#include "desktop/local_speech_windows/local_choice.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "desktop/local_speech_windows/language_selection.h"
#include "desktop/local_speech_windows/route_request.h"

namespace zuvo::desktop::local_speech_windows {
namespace {

bool contains(std::span<const std::string> ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool carried(const std::vector<ChoiceCandidate>& candidates, const std::string& id) {
  return std::any_of(candidates.begin(), candidates.end(),
                     [&](const ChoiceCandidate& c) { return c.model_id == id; });
}

ChoiceCandidate id_only(const std::string& id, std::span<const std::string> licence_pending_ids) {
  ChoiceCandidate c;
  c.model_id = id;
  c.available_on_platform = contains(licence_pending_ids, id);
  c.licence_accepted = !c.available_on_platform;
  return c;
}

std::string router_mode(const nlohmann::json& answer) {
  if (answer.is_object()) {
    if (auto mode = answer.find("mode"); mode != answer.end() && mode->is_string()) {
      return mode->get<std::string>();
    }
  }
  return "auto";
}

}  // namespace

ChoiceCandidate candidate_from_descriptor(const ModelDescriptor& model,
                                          std::span<const std::string> listed_ids,
                                          const std::optional<std::string>& language_tag) {
  ChoiceCandidate c;
  c.min_ram_gb = model.min_ram_gb;
  c.download_bytes = std::uint64_t{model.size_mb} * 1'000'000;
  c.model_id = model.id;
  c.ram_mb = model.ram_mb;
  c.params_m = model.params_m;
  c.available_on_platform = true;
  c.licence_accepted = true;
  c.listed = contains(listed_ids, model.id);
  c.broad_coverage = model.broad_coverage;
  c.covers_user_language =
      c.listed && language_tag && model_supports_language(model, *language_tag);
  return c;
}

std::vector<ChoiceCandidate> local_choice_candidates(
    std::span<const ModelDescriptor> catalogue, std::span<const std::string> ranked_ids,
    const std::optional<std::string>& pinned_model, std::span<const std::string> listed_ids,
    std::span<const std::string> licence_pending_ids,
    const std::optional<std::string>& language_tag) {
  std::vector<ChoiceCandidate> out;
  for (const auto& model : catalogue) {
    out.push_back(candidate_from_descriptor(model, listed_ids, language_tag));
  }
  for (const auto& id : ranked_ids) {
    if (!carried(out, id)) out.push_back(id_only(id, licence_pending_ids));
  }
  if (pinned_model && !carried(out, *pinned_model)) {
    out.push_back(id_only(*pinned_model, licence_pending_ids));
  }
  return out;
}

LocalChoiceState local_choice_state(const nlohmann::json& router_answer,
                                    std::span<const ModelDescriptor> catalogue,
                                    std::span<const std::string> listed_ids,
                                    std::span<const std::string> licence_pending_ids,
                                    const std::optional<std::string>& pinned_model, double ram_gb,
                                    const std::optional<std::string>& extra_model_id,
                                    const std::optional<std::string>& language_tag) {
  LocalChoiceState state;
  state.mode = router_mode(router_answer);
  state.ranked_ids = ranked_model_ids(router_answer);
  state.candidates = local_choice_candidates(catalogue, state.ranked_ids, pinned_model, listed_ids,
                                             licence_pending_ids, language_tag);
  state.pinned_model = pinned_model;
  state.extra_model_id = extra_model_id;
  state.ram_gb = ram_gb;
  state.has_extra_model_id = extra_model_id.has_value();
  return state;
}

ShortLocalChoiceState short_local_choice_state(std::string text,
                                               std::span<const ModelDescriptor> catalogue,
                                               std::span<const std::string> ranked_ids,
                                               std::span<const std::string> listed_ids,
                                               std::span<const std::string> licence_pending_ids,
                                               double ram_gb, std::vector<std::string> model_ids) {
  ShortLocalChoiceState state;
  state.text = std::move(text);
  state.ranked_ids.assign(ranked_ids.begin(), ranked_ids.end());
  state.candidates = local_choice_candidates(catalogue, ranked_ids, std::nullopt, listed_ids,
                                             licence_pending_ids, std::nullopt);
  state.model_ids = std::move(model_ids);
  state.ram_gb = ram_gb;
  return state;
}

}  // namespace zuvo::desktop::local_speech_windows
