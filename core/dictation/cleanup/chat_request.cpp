#include "core/dictation/cleanup/chat_request.h"

#include <nlohmann/json.hpp>

#include "core/dictation/cleanup/cleanup_prompt.h"

namespace zuvo::core::dictation::cleanup {

using nlohmann::json;

std::string_view chat_failure_text(ChatFailure failure) {
  switch (failure) {
    case ChatFailure::TimedOut: return "timed out";
    case ChatFailure::EngineUnavailable: return "engine unavailable";
    case ChatFailure::UnreadableAnswer: return "unreadable answer";
  }
  return "unreadable answer";
}

std::string chat_request_body(std::string_view user_message, std::int64_t max_tokens) {
  // nlohmann's object keeps its keys sorted, which is the order the server is sent.
  json body = json::object();
  body["cache_prompt"] = true;
  body["chat_template_kwargs"] = {{"enable_thinking", false}};
  body["max_tokens"] = max_tokens;
  body["messages"] = json::array({
      {{"role", "system"}, {"content", std::string(cleanup_system_prompt())}},
      {{"role", "user"}, {"content", std::string(user_message)}},
  });
  body["temperature"] = 0;
  body["top_p"] = 1;
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::expected<std::string, ChatFailure> read_chat_answer(std::string_view body) {
  const json answer = json::parse(body, nullptr, false);
  if (answer.is_discarded()) return std::unexpected(ChatFailure::UnreadableAnswer);
  const json::json_pointer first_choice("/choices/0");
  if (!answer.contains(first_choice)) return std::unexpected(ChatFailure::UnreadableAnswer);
  const json& choice = answer.at(first_choice);
  if (choice.is_object()) {
    const auto reason = choice.find("finish_reason");
    if (reason != choice.end() && reason->is_string() && reason->get_ref<const std::string&>() == "length") {
      return std::unexpected(ChatFailure::UnreadableAnswer);
    }
  }
  const json::json_pointer content("/message/content");
  if (!choice.contains(content) || !choice.at(content).is_string()) {
    return std::unexpected(ChatFailure::UnreadableAnswer);
  }
  return choice.at(content).get<std::string>();
}

std::expected<std::string, ChatFailure> request_chat_completion(const base::net::HttpClient& http,
                                                                std::uint16_t port, std::string_view key,
                                                                std::string_view user_message,
                                                                std::int64_t max_tokens,
                                                                std::chrono::milliseconds timeout) {
  base::net::HttpRequest request;
  request.method = "POST";
  request.url = "http://127.0.0.1:" + std::to_string(port) + "/v1/chat/completions";
  request.headers = {{"Authorization", "Bearer " + std::string(key)}, {"Content-Type", "application/json"}};
  request.body = chat_request_body(user_message, max_tokens);
  request.connect_timeout = timeout;
  request.total_timeout = timeout;
  request.max_body_bytes = kChatAnswerLimitBytes;
  auto response = http.send(request);
  if (!response) {
    if (response.error().error.code == "timed_out") return std::unexpected(ChatFailure::TimedOut);
    // The status arrived but the body broke or passed the cap.
    if (response.error().stage == base::net::HttpFailureStage::body) {
      return std::unexpected(ChatFailure::UnreadableAnswer);
    }
    return std::unexpected(ChatFailure::EngineUnavailable);
  }
  if (response->status != 200) return std::unexpected(ChatFailure::EngineUnavailable);
  return read_chat_answer(response->body);
}

}  // namespace zuvo::core::dictation::cleanup
