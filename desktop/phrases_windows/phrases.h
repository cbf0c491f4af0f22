#pragma once
// The account's saved phrases in the synced `phrases` collection: the rows the views show, and
// the create and delete commands for the account store's lanes. Pure functions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::desktop::phrases_windows {

struct PhraseRow {
  std::string entity;
  std::string name;
  std::string text;
  friend bool operator==(const PhraseRow&, const PhraseRow&) = default;
};

// {"id": name, "value": {"state": "value", "value": text}}.
nlohmann::json phrase_field_json(std::string_view name, std::string_view text);
// The create command for a new phrase "phrase:<uuid v4 from random>"; none when the text is empty
// or the projection carries no epoch text.
std::optional<nlohmann::json> phrase_create_command(const nlohmann::json& projection,
                                                    const std::array<std::uint8_t, 16>& random, std::string_view name,
                                                    std::string_view text);
// The delete command of the live phrase with this id; none when there is none (or no epoch).
std::optional<nlohmann::json> phrase_delete_command(const nlohmann::json& projection, std::string_view entity);
// Live phrases with a text, in projection order; a non-empty query keeps rows whose lower-cased
// name or text contains the trimmed, lower-cased query.
std::vector<PhraseRow> phrase_rows(const nlohmann::json& projection, std::string_view query);
nlohmann::json phrase_row_json(const PhraseRow& row);

}  // namespace zuvo::desktop::phrases_windows
