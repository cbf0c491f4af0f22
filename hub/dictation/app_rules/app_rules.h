#pragma once
// Per-app dictation rules in the hub: the rules view, saving and deleting an app's rule through
// the account store's "rules" lane, the one-shot next style and the rule cache from which every
// take learns the settings of the application in front. Thread-safe: the next style and the rule
// cache each sit behind their own lock, never held together nor while calling out.

#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/app_rules_windows/app_rules.h"
#include "desktop/app_rules_windows/app_settings.h"
#include "desktop/styles/style_record.h"
#include "hub/dictation/app_rules/account_lanes.h"
#include "hub/lib/command_routing.h"
#include "os/desktop/windows.h"

namespace zuvo::hub::dictation::app_rules {

using desktop::app_rules_windows::AppRule;
using desktop::app_rules_windows::AppSettings;

struct AppEntry {
  std::string exe, name, kind;
  friend bool operator==(const AppEntry&, const AppEntry&) = default;
};
using StyleEntry = desktop::styles::StyleViewEntry;

struct AppRulesView {
  bool loaded = false;
  std::vector<AppRule> rules;
  std::vector<AppEntry> apps;
  std::string line;
  std::vector<StyleEntry> styles;
  std::optional<std::string> next_style;
};

// The view as its JSON object text, members in the view's order ("loaded" ... "nextStyle").
std::string app_rules_view_json(const AppRulesView& view);

// "not a valid app rule" / "the rule changed; read it again".
inline constexpr std::string_view kInvalidRule = "not a valid app rule";
inline constexpr std::string_view kRuleChanged = "the rule changed; read it again";
inline constexpr std::string_view kNotATone = "not a tone";
inline constexpr std::string_view kNotAnApp = "not an app";

class AppRules {
 public:
  // `wake` is called after every command that may have changed a rule or a style (the refresh
  // worker's wake); it must not call back into this object.
  AppRules(AccountLanes& lanes, os::Windows& windows, std::function<void()> wake = {})
      : lanes_(lanes), windows_(windows), wake_(std::move(wake)) {}

  // Never fails: a failed read shows as "loaded" false with no rules (or no styles).
  AppRulesView view();
  // Creates, changes or removes the app's rule; then answers the view.
  std::expected<AppRulesView, CommandError> save(std::string_view app, const std::map<std::string, std::string>& values);
  // Deletes the app's rule if it has one (no rule or no app key is no error); then the view.
  std::expected<AppRulesView, CommandError> delete_rule(std::string_view app);
  // Gives the app its own writing style with the tone (none: the own style's tone is cleared);
  // the style is written before the rule. Fails with "not a tone" / "not an app" first.
  std::expected<AppRulesView, CommandError> tone(std::string_view app, std::optional<std::string_view> tone);
  // Takes style, cleanup level and Return key off the app's rule (the rule before the style) and
  // deletes the app's own style; an app without a rule answers the view at once.
  std::expected<AppRulesView, CommandError> remove_style(std::string_view app);

  // The lane's projection of a collection ("rules", "styles"), or the lane's error unchanged.
  std::expected<nlohmann::json, CommandError> project_collection(std::string_view collection);
  // The rule whose identity is the app's key, or none.
  static std::optional<AppRule> find_app_rule(const nlohmann::json& rules, std::string_view app);

  void set_next_style(std::optional<std::string> style_id);
  // The settings for a take; uses up the next style even while the cache is still empty.
  AppSettings take_app_settings(std::optional<std::string_view> app_path);
  // The same lookup without touching the next style.
  AppSettings peek_app_settings(std::optional<std::string_view> app_path);

  // One pass of the refresh worker: reads "rules" and "styles" into the cache. Answers whether
  // the cached collections changed, or the first read's error (the cache is kept).
  std::expected<bool, CommandError> refresh();

 private:
  std::expected<void, CommandError> send(std::string_view lane, const nlohmann::json& command);
  // Builds the rule's lane command and sends it on "rules"; an invalid rule answers its error.
  std::expected<void, CommandError> save_rule(std::string_view epoch, const std::optional<AppRule>& existing,
                                              std::string_view app, const std::map<std::string, std::string>& values,
                                              std::string_view new_entity);
  void wake();

  AccountLanes& lanes_;
  os::Windows& windows_;
  std::function<void()> wake_;

  std::mutex next_style_mutex_;
  std::optional<std::string> next_style_;

  struct Cache {
    nlohmann::json rules, styles;
  };
  std::mutex cache_mutex_;
  std::optional<Cache> cache_;
};

// "app:" followed by a fresh lower-case version-4 UUID.
std::string new_app_rule_id();
// "style:" followed by a fresh lower-case version-4 UUID.
std::string new_style_id();

}  // namespace zuvo::hub::dictation::app_rules
