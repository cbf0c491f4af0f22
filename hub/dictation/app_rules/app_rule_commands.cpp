#include "hub/dictation/app_rules/app_rule_commands.h"

#include <map>

#include "hub/lib/blocking_command.h"
#include "hub/lib/command_args.h"

namespace zuvo::hub::dictation::app_rules {
namespace {

using nlohmann::json;

CommandOutcome answer(std::expected<AppRulesView, CommandError> view) {
  if (!view) return std::unexpected(std::move(view.error()));
  // The page reads members by name: the answer's member order is not kept on the wire.
  return json::parse(app_rules_view_json(*view));
}

}  // namespace

void run_app_rule_command(AppRules& rules, shell::CommandCall& call) {
  auto refuse = [&](const std::string& text) { call.responder.reject(text); };
  auto run = [&](std::move_only_function<std::expected<AppRulesView, CommandError>()> body) {
    run_blocking_command([body = std::move(body)]() mutable { return answer(body()); }, std::move(call.responder));
  };

  if (call.name == "dictation_app_rules_view") {
    run([&rules] { return std::expected<AppRulesView, CommandError>(rules.view()); });
    return;
  }
  auto app = read_command_arg<std::string>(call, "app");
  if (!app) return refuse(app.error());
  if (call.name == "dictation_app_rules_save") {
    auto values = read_command_arg<std::map<std::string, std::string>>(call, "values");
    if (!values) return refuse(values.error());
    run([&rules, app = std::move(*app), values = std::move(*values)] { return rules.save(app, values); });
  } else if (call.name == "dictation_app_rules_delete") {
    run([&rules, app = std::move(*app)] { return rules.delete_rule(app); });
  } else if (call.name == "dictation_app_tone") {
    auto tone = read_command_arg<std::optional<std::string>>(call, "tone");
    if (!tone) return refuse(tone.error());
    run([&rules, app = std::move(*app), tone = std::move(*tone)] {
      std::optional<std::string_view> given;
      if (tone) given = *tone;
      return rules.tone(app, given);
    });
  } else if (call.name == "dictation_app_style_remove") {
    run([&rules, app = std::move(*app)] { return rules.remove_style(app); });
  } else {
    answer_command(call.responder, std::unexpected(CommandError{"unavailable", "not an app rule command"}));
  }
}

}  // namespace zuvo::hub::dictation::app_rules
