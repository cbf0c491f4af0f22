#pragma once
// The local choice state: what the core's local availability verdict reads to say whether, and
// with which model, dictation can finish on this PC. One candidate per catalogued model, then
// id-only candidates for models the router ranks (or the user pinned) that the catalogue lacks.
// Pure, thread-safe.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "desktop/local_speech_windows/model_catalogue.h"

namespace zuvo::desktop::local_speech_windows {

struct ChoiceCandidate {
  std::optional<double> min_ram_gb;
  std::optional<std::uint64_t> download_bytes;  // size in decimal megabytes x 1,000,000
  std::string model_id;
  std::optional<std::uint32_t> ram_mb;
  std::optional<std::uint32_t> os_bound;  // never set on Windows
  double params_m = 0.0;
  bool available_on_platform = false;
  bool licence_accepted = false;
  bool listed = false;                   // among the models the hub reports as present
  bool platform_feature_needed = false;  // never on Windows
  bool broad_coverage = false;
  bool covers_user_language = false;

  friend bool operator==(const ChoiceCandidate&, const ChoiceCandidate&) = default;
};

struct LocalChoiceState {
  std::string mode;  // the router's mode, "auto" when it gives none
  std::vector<std::string> ranked_ids;
  std::vector<ChoiceCandidate> candidates;
  std::optional<std::string> picked_model;  // never set on Windows
  std::optional<std::string> pinned_model;
  std::optional<std::string> extra_model_id;  // carried through for the verdict
  double ram_gb = 0.0;
  std::uint32_t os_version = 0;  // always 0 on Windows
  bool has_extra_model_id = false;

  friend bool operator==(const LocalChoiceState&, const LocalChoiceState&) = default;
};

// The shorter state for callers with neither the user's language nor a pinned model; the caller's
// text and model ids are carried through for the verdict.
struct ShortLocalChoiceState {
  std::string text;
  std::vector<std::string> ranked_ids;
  std::vector<ChoiceCandidate> candidates;
  std::vector<std::string> model_ids;
  double ram_gb = 0.0;
  std::uint32_t os_version = 0;  // always 0 on Windows
  bool flag = true;              // always set in this form

  friend bool operator==(const ShortLocalChoiceState&, const ShortLocalChoiceState&) = default;
};

// The candidate for a catalogued model; its language flag only when it is listed and a tag given.
ChoiceCandidate candidate_from_descriptor(const ModelDescriptor& model,
                                          std::span<const std::string> listed_ids,
                                          const std::optional<std::string>& language_tag);

// Catalogue candidates in catalogue order, then id-only ones for ranked ids and the pinned id
// not yet carried: available when licence-pending, licence accepted when not.
std::vector<ChoiceCandidate> local_choice_candidates(
    std::span<const ModelDescriptor> catalogue, std::span<const std::string> ranked_ids,
    const std::optional<std::string>& pinned_model, std::span<const std::string> listed_ids,
    std::span<const std::string> licence_pending_ids,
    const std::optional<std::string>& language_tag);

LocalChoiceState local_choice_state(const nlohmann::json& router_answer,
                                    std::span<const ModelDescriptor> catalogue,
                                    std::span<const std::string> listed_ids,
                                    std::span<const std::string> licence_pending_ids,
                                    const std::optional<std::string>& pinned_model, double ram_gb,
                                    const std::optional<std::string>& extra_model_id,
                                    const std::optional<std::string>& language_tag);

ShortLocalChoiceState short_local_choice_state(std::string text,
                                               std::span<const ModelDescriptor> catalogue,
                                               std::span<const std::string> ranked_ids,
                                               std::span<const std::string> listed_ids,
                                               std::span<const std::string> licence_pending_ids,
                                               double ram_gb, std::vector<std::string> model_ids);

}  // namespace zuvo::desktop::local_speech_windows
