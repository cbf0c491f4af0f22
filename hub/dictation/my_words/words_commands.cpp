#include "hub/dictation/my_words/words_commands.h"

#include "hub/lib/blocking_command.h"
#include "hub/lib/command_answer.h"
#include "hub/lib/command_args.h"

namespace zuvo::hub::dictation::my_words {

void run_words_command(MyWords& words, shell::CommandCall& call) {
  auto query = read_command_arg<std::optional<std::string>>(call, "query");
  if (!query) return call.responder.reject(query.error());
  if (call.name == "dictation_words_view") {
    run_blocking_command(
        [&words, query = query->value_or("")]() -> CommandOutcome {
          return nlohmann::json::parse(words_view_json(words.build_words_view(query)).dump(
              -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        },
        std::move(call.responder));
  } else if (call.name == "dictation_words_change") {
    auto change = read_command_arg<nlohmann::json>(call, "change");
    if (!change) return call.responder.reject(change.error());
    run_blocking_command(
        [&words, change = std::move(*change), query = query->value_or("")]() -> CommandOutcome {
          auto outcome = words.apply_words_change(change, query);
          if (!outcome) return std::unexpected(std::move(outcome.error()));
          return nlohmann::json::parse(words_change_outcome_text(*outcome));
        },
        std::move(call.responder));
  } else {
    answer_command(call.responder, std::unexpected(CommandError{"unavailable", "not a my-words command"}));
  }
}

}  // namespace zuvo::hub::dictation::my_words
