#pragma once
// Writing styles as entities of the account store's collection "styles": the style record read
// from a projection, its tone, its entry in the rules view, and the style id form. Pure; any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::styles {

// The stored fields this build understands; a style holding a value in any other field is kept
// as it is (not "supported"), so its edits are refused rather than half-applied.
inline constexpr std::string_view kNameField = "name";
inline constexpr std::string_view kInstructionsField = "instructions";
inline constexpr std::string_view kToneField = "tone";

inline constexpr std::array<std::string_view, 5> kToneNames = {"very_casual", "casual", "neutral", "formal",
                                                               "excited"};
bool is_tone(std::string_view text);

struct StyleRecord {
  std::string id;
  std::string generation;  // canonical decimal text
  std::string name;
  std::string instructions;
  nlohmann::json fields = nlohmann::json::object();  // the entity's stored fields as read
  bool supported = true;
  friend bool operator==(const StyleRecord&, const StyleRecord&) = default;
};

// The live styles of a projection's "entities" array, ordered by lower-cased name, then id.
// Entities that do not fit (no id, no generation, deleted) are passed over; no array gives none.
std::vector<StyleRecord> read_styles(const nlohmann::json& projection);

// The style with exactly that id, or null.
const StyleRecord* find_style(const std::vector<StyleRecord>& styles, std::string_view id);

// The style's tone: the stored "tone" value when it is one of the five tone names, else none.
std::optional<std::string> style_tone(const StyleRecord& style);

struct StyleViewEntry {
  std::string id, name, instructions;
  bool supported = true;
  std::optional<std::string> tone;
  friend bool operator==(const StyleViewEntry&, const StyleViewEntry&) = default;
};
StyleViewEntry rules_view_style_entry(const StyleRecord& style);

// "style:" followed by a UUID text of groups of 8, 4, 4, 4 and 12 characters from 0-9 and a-f.
bool is_style_id(std::string_view text);

}  // namespace zuvo::desktop::styles
