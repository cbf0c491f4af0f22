#pragma once
// `Target` (where the text of one dictation went), `Selector` (the app or website a synced rule
// applies to) and `SourceInterval` (one span of captured audio) with their JSON forms. Target and
// Selector are internally tagged by "kind"; the readers check shapes and types only, never the
// values (that is the selector check's job). Plain values; pure.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/codec/codec.h"
#include "base/codec/internally_tagged.h"

namespace zuvo::core::profiles {

namespace codec = base::codec;

enum class TargetKind : std::uint8_t { unknown, platform_app, website_rule, website };

struct TargetPlatformApp {
  std::string platform, identity, identity_strength;
  friend bool operator==(const TargetPlatformApp&, const TargetPlatformApp&) = default;
  static constexpr std::string_view record_name = "Target::PlatformApp";
  static constexpr bool struct_variant = true;
  static constexpr auto fields = std::tuple{codec::field<&TargetPlatformApp::platform>("platform"),
                                            codec::field<&TargetPlatformApp::identity>("identity"),
                                            codec::field<&TargetPlatformApp::identity_strength>("identity_strength")};
};
struct TargetWebsiteRule {
  std::string rule_id;
  friend bool operator==(const TargetWebsiteRule&, const TargetWebsiteRule&) = default;
  static constexpr std::string_view record_name = "Target::WebsiteRule";
  static constexpr bool struct_variant = true;
  static constexpr auto fields = std::tuple{codec::field<&TargetWebsiteRule::rule_id>("rule_id")};
};
struct TargetWebsite {
  std::string site;
  friend bool operator==(const TargetWebsite&, const TargetWebsite&) = default;
  static constexpr std::string_view record_name = "Target::Website";
  static constexpr bool struct_variant = true;
  static constexpr auto fields = std::tuple{codec::field<&TargetWebsite::site>("site")};
};

struct Target {
  using Tag = TargetKind;
  std::variant<base::codec::Unit, TargetPlatformApp, TargetWebsiteRule, TargetWebsite> content;
  friend bool operator==(const Target&, const Target&) = default;
  static constexpr base::codec::InternalTagSpec internal_tag{"Target", "kind", true};
};

enum class SelectorKind : std::uint8_t { website, platform_app };

struct SelectorWebsite {
  std::uint8_t version = 0;
  std::string host, scope;
  std::optional<std::string> scheme;
  std::optional<std::uint16_t> port;
  bool include_subdomains = false;
  std::string path_mode;
  std::optional<std::string> path;
  friend bool operator==(const SelectorWebsite&, const SelectorWebsite&) = default;
  static constexpr std::string_view record_name = "Selector::Website";
  static constexpr bool struct_variant = true;
  static constexpr auto fields = std::tuple{
      codec::field<&SelectorWebsite::version>("version"),
      codec::field<&SelectorWebsite::host>("host"),
      codec::field<&SelectorWebsite::scope>("scope"),
      codec::field<&SelectorWebsite::scheme>("scheme", codec::defaulted),
      codec::field<&SelectorWebsite::port>("port", codec::defaulted),
      codec::field<&SelectorWebsite::include_subdomains>("include_subdomains", codec::defaulted),
      codec::field<&SelectorWebsite::path_mode>("path_mode"),
      codec::field<&SelectorWebsite::path>("path", codec::defaulted)};
};
struct SelectorPlatformApp {
  std::uint8_t version = 0;
  std::string platform, identity, identity_strength;
  friend bool operator==(const SelectorPlatformApp&, const SelectorPlatformApp&) = default;
  static constexpr std::string_view record_name = "Selector::PlatformApp";
  static constexpr bool struct_variant = true;
  static constexpr auto fields =
      std::tuple{codec::field<&SelectorPlatformApp::version>("version"),
                 codec::field<&SelectorPlatformApp::platform>("platform"),
                 codec::field<&SelectorPlatformApp::identity>("identity"),
                 codec::field<&SelectorPlatformApp::identity_strength>("identity_strength")};
};

struct Selector {
  using Tag = SelectorKind;
  std::variant<SelectorWebsite, SelectorPlatformApp> content;
  friend bool operator==(const Selector&, const Selector&) = default;
  static constexpr base::codec::InternalTagSpec internal_tag{"Selector", "kind", true};
};

// The selector of a Windows app rule: platform_app, version 1, "windows", the app key, "basename".
Selector windows_app_selector(std::string app_key);

struct RationalTime {
  std::uint64_t numerator = 0;
  std::uint32_t denominator = 1;
  friend bool operator==(const RationalTime&, const RationalTime&) = default;
};

struct SourceInterval {
  RationalTime timeline_offset;
  std::uint64_t start_frame = 0;
  std::uint64_t end_frame = 0;
  std::uint32_t sample_rate = 0;
  friend bool operator==(const SourceInterval&, const SourceInterval&) = default;
};

// Readers: a JSON value or JSON text; the error is the JSON reader's (with line and column from text).
codec::CodecResult<Target> target_from_json(const nlohmann::json& value);
codec::CodecResult<Target> target_from_text(std::string_view text);
codec::CodecResult<Selector> selector_from_json(const nlohmann::json& value);
codec::CodecResult<Selector> selector_from_text(std::string_view text);

// Writers: JSON values (members in byte order of their names). The selector leaves out `scheme`,
// `port` and `path` when none and always writes `include_subdomains`. Never fail.
nlohmann::json target_to_json(const Target& target);
nlohmann::json selector_to_json(const Selector& selector);
// 64-bit counters as canonical decimal strings; the denominator and sample rate as numbers.
nlohmann::json source_interval_to_json(const SourceInterval& interval);
nlohmann::json intervals_to_json(const std::vector<SourceInterval>& intervals);

}  // namespace zuvo::core::profiles

namespace zuvo::base::codec {

template <>
struct EnumTraits<core::profiles::TargetKind> {
  static constexpr std::array<std::string_view, 4> spellings = {"unknown", "platform_app", "website_rule",
                                                                "website"};
};
template <>
struct EnumTraits<core::profiles::SelectorKind> {
  static constexpr std::array<std::string_view, 2> spellings = {"website", "platform_app"};
};

}  // namespace zuvo::base::codec
