#include "hub/dictation/history/history_commands.h"

#include <algorithm>
#include <array>

#include "hub/dictation/history/history_service.h"
#include "hub/lib/blocking_command.h"
#include "hub/lib/command_args.h"

namespace zuvo::hub::dictation::history {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 1> kRowKeys = {"id"};
constexpr std::array<std::string_view, 3> kEditKeys = {"id", "observed", "text"};
constexpr std::array<std::string_view, 2> kRecentKeys = {"limit", "offsetMinutes"};
constexpr std::array<std::string_view, 1> kDeleteKeys = {"ids"};

// `DeleteArgs`: the ids as given, repeats kept.
std::expected<std::vector<std::string>, std::string> read_delete_ids(const shell::CommandCall& call) {
  constexpr std::string_view key = "rows";
  auto member = call.args.is_object() ? call.args.find(key) : call.args.end();
  if (!call.args.is_object() || member == call.args.end()) return std::unexpected(missing_key_text(call.name, key));
  auto named = record_as_object(*member, RecordShape{"DeleteArgs", kDeleteKeys});
  if (!named) return std::unexpected(invalid_args_text(call.name, key, named.error()));
  auto ids = named->find("ids");
  if (ids == named->end()) return std::unexpected(invalid_args_text(call.name, key, "missing field `ids`"));
  if (!ids->is_array()) return std::unexpected(invalid_args_text(call.name, key, hub::detail::type_reason(*ids, "a sequence")));
  std::vector<std::string> out;
  for (const auto& id : *ids) {
    if (!id.is_string()) return std::unexpected(invalid_args_text(call.name, key, hub::detail::type_reason(id, "a string")));
    out.push_back(id.get<std::string>());
  }
  return out;
}

json empty_comparisons() {
  return json{{"results", json::array()}, {"running", false}, {"problem", nullptr}, {"localOnly", false}};
}

// The record's text fields in order, or the refusal text.
std::expected<std::vector<std::string>, std::string> read_texts(const shell::CommandCall& call, std::string_view key,
                                                                const RecordShape& shape) {
  auto member = call.args.find(key);
  if (!call.args.is_object() || member == call.args.end()) return std::unexpected(missing_key_text(call.name, key));
  auto named = record_as_object(*member, shape);
  if (!named) return std::unexpected(invalid_args_text(call.name, key, named.error()));
  std::vector<std::string> out;
  for (std::string_view field : shape.keys) {
    auto value = named->find(field);
    if (value == named->end()) {
      return std::unexpected(invalid_args_text(call.name, key, "missing field `" + std::string(field) + "`"));
    }
    if (!value->is_string()) {
      return std::unexpected(invalid_args_text(call.name, key, hub::detail::type_reason(*value, "a string")));
    }
    out.push_back(value->get<std::string>());
  }
  return out;
}

CommandOutcome did_not_answer() { return std::unexpected(CommandError{"unavailable", "History did not answer"}); }

// A view question's answer: the view, History off this run, or no answer.
CommandOutcome view_outcome(std::optional<std::expected<json, std::string>> answer) {
  if (!answer) return did_not_answer();
  if (!*answer) return std::unexpected(CommandError{"unavailable", "History could not be opened this run"});
  return std::move(**answer);
}

struct RecentArgs {
  std::uint64_t limit = 0;
  std::int32_t offset_minutes = 0;
};

std::expected<RecentArgs, std::string> read_recent(const shell::CommandCall& call) {
  constexpr std::string_view key = "recent";
  auto member = call.args.is_object() ? call.args.find(key) : call.args.end();
  if (!call.args.is_object() || member == call.args.end()) return std::unexpected(missing_key_text(call.name, key));
  auto named = record_as_object(*member, RecordShape{"RecentArgs", kRecentKeys});
  if (!named) return std::unexpected(invalid_args_text(call.name, key, named.error()));
  RecentArgs args;
  auto limit = named->find("limit");
  if (limit == named->end()) return std::unexpected(invalid_args_text(call.name, key, "missing field `limit`"));
  auto read_limit = hub::detail::ArgReader<std::uint64_t>::read(*limit);
  if (!read_limit) return std::unexpected(invalid_args_text(call.name, key, read_limit.error()));
  args.limit = *read_limit;
  if (auto offset = named->find("offsetMinutes"); offset != named->end()) {
    auto read_offset = hub::detail::ArgReader<std::int32_t>::read(*offset);
    if (!read_offset) return std::unexpected(invalid_args_text(call.name, key, read_offset.error()));
    args.offset_minutes = *read_offset;
  }
  return args;
}

}  // namespace

void history_delete_command(shell::App&, shell::CommandCall& call) {
  auto ids = read_delete_ids(call);
  if (!ids) return call.responder.reject(ids.error());
  run_blocking_command(
      [ids = std::move(*ids)]() mutable -> CommandOutcome {
        auto answer = ask_history<std::size_t>(
            history_sender(), [&](auto reply) { return HistoryRequest(request::Delete{std::move(ids), std::move(reply)}); });
        if (!answer) return did_not_answer();
        return json(static_cast<std::uint64_t>(*answer));
      },
      std::move(call.responder));
}

void history_undo_delete_command(shell::App&, shell::CommandCall& call) {
  run_blocking_command(
      []() -> CommandOutcome {
        auto answer = ask_history<bool>(history_sender(),
                                        [](auto reply) { return HistoryRequest(request::UndoDelete{std::move(reply)}); });
        if (!answer) return did_not_answer();
        return json(*answer);
      },
      std::move(call.responder));
}

void history_commit_deletes_command(shell::App&, shell::CommandCall& call) {
  // Sent without waiting: the page is being left.
  send_history_request(request::CommitDeletes{std::nullopt});
  call.responder.resolve(nullptr);
}

void history_favorite_command(shell::App&, shell::CommandCall& call) {
  auto texts = read_texts(call, "row", RecordShape{"RowArgs", kRowKeys});
  if (!texts) return call.responder.reject(texts.error());
  run_blocking_command(
      [id = std::move((*texts)[0])]() -> CommandOutcome {
        auto answer = ask_history<std::expected<bool, std::string>>(
            history_sender(), [&](auto reply) { return HistoryRequest(request::Favorite{id, std::move(reply)}); });
        if (!answer) return did_not_answer();
        if (!*answer) return std::unexpected(CommandError{answer->error(), "this row's star cannot change now"});
        return json(**answer);
      },
      std::move(call.responder));
}

void history_comparisons_command(shell::App&, shell::CommandCall& call) {
  auto texts = read_texts(call, "row", RecordShape{"RowArgs", kRowKeys});
  if (!texts) return call.responder.reject(texts.error());
  run_blocking_command(
      [id = std::move((*texts)[0])]() -> CommandOutcome {
        auto answer = ask_history<json>(
            history_sender(), [&](auto reply) { return HistoryRequest(request::Comparisons{id, std::move(reply)}); });
        return answer ? std::move(*answer) : empty_comparisons();
      },
      std::move(call.responder));
}

void history_copy_command(shell::App&, shell::CommandCall& call) {
  auto texts = read_texts(call, "row", RecordShape{"RowArgs", kRowKeys});
  if (!texts) return call.responder.reject(texts.error());
  run_blocking_command(
      [id = std::move((*texts)[0])]() -> CommandOutcome {
        auto text = ask_history_row(id);
        return text ? json(*text) : json(nullptr);
      },
      std::move(call.responder));
}

void history_edit_command(shell::App&, shell::CommandCall& call) {
  auto texts = read_texts(call, "edit", RecordShape{"EditArgs", kEditKeys});
  if (!texts) return call.responder.reject(texts.error());
  run_blocking_command(
      [edit = std::move(*texts)]() mutable -> CommandOutcome {
        auto answer = ask_history<Outcome>(history_sender(), [&](auto reply) {
          return HistoryRequest(request::Edit{edit[0], edit[1], edit[2], std::move(reply)});
        });
        if (!answer) return did_not_answer();
        if (!*answer) return json(nullptr);
        if (**answer == "changed") return std::unexpected(CommandError{"changed", "The item changed. Reopen the editor."});
        return std::unexpected(CommandError{**answer, "this row cannot be edited now"});
      },
      std::move(call.responder));
}

void history_page_command(shell::App&, shell::CommandCall& call) {
  constexpr std::string_view key = "ask";
  auto member = call.args.is_object() ? call.args.find(key) : call.args.end();
  if (!call.args.is_object() || member == call.args.end()) {
    return call.responder.reject(missing_key_text(call.name, key));
  }
  auto ask = read_history_page_ask(*member);
  if (!ask) return call.responder.reject(invalid_args_text(call.name, key, ask.error().message));
  run_blocking_command(
      [ask = std::move(*ask)]() mutable -> CommandOutcome {
        return view_outcome(ask_history<std::expected<json, std::string>>(history_sender(), [&](auto reply) {
          return HistoryRequest(request::Page{std::move(ask), std::move(reply)});
        }));
      },
      std::move(call.responder));
}

void history_recent_command(shell::App&, shell::CommandCall& call) {
  auto args = read_recent(call);
  if (!args) return call.responder.reject(args.error());
  const auto count = static_cast<std::uint32_t>(std::min(args->limit, kRecentLimitCap));
  run_blocking_command(
      [count, offset = args->offset_minutes]() -> CommandOutcome {
        return view_outcome(ask_history<std::expected<json, std::string>>(history_sender(), [&](auto reply) {
          return HistoryRequest(request::Recent{count, offset, std::move(reply)});
        }));
      },
      std::move(call.responder));
}

}  // namespace zuvo::hub::dictation::history
