#include "core/profiles/targets.h"

#include <string>

#include <nlohmann/json.hpp>

#include "base/codec/json_value.h"

namespace zuvo::core::profiles {

Selector windows_app_selector(std::string app_key) {
  return Selector{SelectorPlatformApp{1, "windows", std::move(app_key), "basename"}};
}

codec::CodecResult<Target> target_from_json(const nlohmann::json& value) {
  return codec::read_json_value<Target>(value);
}
codec::CodecResult<Target> target_from_text(std::string_view text) { return codec::read_json_text<Target>(text); }
codec::CodecResult<Selector> selector_from_json(const nlohmann::json& value) {
  return codec::read_json_value<Selector>(value);
}
codec::CodecResult<Selector> selector_from_text(std::string_view text) {
  return codec::read_json_text<Selector>(text);
}

nlohmann::json target_to_json(const Target& target) { return codec::to_json_value(target); }
nlohmann::json selector_to_json(const Selector& selector) { return codec::to_json_value(selector); }

nlohmann::json source_interval_to_json(const SourceInterval& interval) {
  // Unsigned 64-bit counters travel as decimal strings: a JSON number would lose digits in readers
  // that hold numbers as doubles.
  return nlohmann::json{{"timeline_offset",
                         {{"numerator", std::to_string(interval.timeline_offset.numerator)},
                          {"denominator", interval.timeline_offset.denominator}}},
                        {"start_frame", std::to_string(interval.start_frame)},
                        {"end_frame", std::to_string(interval.end_frame)},
                        {"sample_rate", interval.sample_rate}};
}

nlohmann::json intervals_to_json(const std::vector<SourceInterval>& intervals) {
  auto out = nlohmann::json::array();
  for (const auto& interval : intervals) out.push_back(source_interval_to_json(interval));
  return out;
}

}  // namespace zuvo::core::profiles
