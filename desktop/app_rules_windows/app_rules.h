#pragma once
// Live per-app rules read out of a projection of the account store's collection "rules", and the
// lane commands that save or delete one. No input or output: JSON in, records and JSON out. Pure.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/styles/style_record.h"

namespace zuvo::desktop::app_rules_windows {

struct AppRule {
  std::string entity;
  std::string generation;  // canonical decimal text
  std::string identity;    // the app key, as stored
  std::map<std::string, std::string> values;  // catalogue fields with a value; booleans "true"/"false"
  bool has_unknown_fields = false;
  friend bool operator==(const AppRule&, const AppRule&) = default;
};

// The live rules, at most one per identity (the entity whose id sorts first wins), in byte order
// of identity. Entities that do not fit are passed over; no "entities" array gives no rules.
std::vector<AppRule> read_app_rules(const nlohmann::json& projection);

// The projection's "collection_epoch" when it is a string, else "1".
std::string collection_epoch(const nlohmann::json& projection);

struct NothingToDo {
  friend bool operator==(NothingToDo, NothingToDo) = default;
};
struct InvalidRule {
  bool rule_changed = false;  // the rule read belongs to another app key
  friend bool operator==(InvalidRule, InvalidRule) = default;
};
using AppRuleSave = std::variant<NothingToDo, InvalidRule, nlohmann::json>;

// The lane command that makes `values` (field id -> text) the app's rule: "create" under
// `new_entity` without `existing`, "update" with it, or its delete when every value is empty.
AppRuleSave build_app_rule_save(std::string_view collection_epoch, const std::optional<AppRule>& existing,
                                std::string_view app, const std::map<std::string, std::string>& values,
                                std::string_view new_entity);

// The lane command that deletes the rule's entity (a tombstone).
nlohmann::json build_app_rule_delete(std::string_view collection_epoch, const AppRule& rule);

using styles::is_style_id;

}  // namespace zuvo::desktop::app_rules_windows
