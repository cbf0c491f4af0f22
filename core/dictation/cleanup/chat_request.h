#pragma once
// One chat request to the local language-model server on 127.0.0.1: the body, the exchange and
// the reading of the answer. Keeps no state; thread-safe.

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/net/http_client.h"

namespace zuvo::core::dictation::cleanup {

enum class ChatFailure { TimedOut, EngineUnavailable, UnreadableAnswer };

// "timed out", "engine unavailable", "unreadable answer".
std::string_view chat_failure_text(ChatFailure failure);

inline constexpr std::size_t kChatAnswerLimitBytes = 1048576;

// The JSON body: the system prompt and `user_message` as the two messages, greedy sampling,
// thinking off, the prompt cache kept, at most `max_tokens` answer tokens.
std::string chat_request_body(std::string_view user_message, std::int64_t max_tokens);

// The answer text of a status-200 body, or UnreadableAnswer (not JSON, no first choice, cut by the
// token limit, content not a text).
std::expected<std::string, ChatFailure> read_chat_answer(std::string_view body);

// POSTs the request to http://127.0.0.1:<port>/v1/chat/completions with the Bearer `key`; the
// whole exchange may take at most `timeout`. Returns the answer text or why there is none.
std::expected<std::string, ChatFailure> request_chat_completion(const base::net::HttpClient& http,
                                                                std::uint16_t port, std::string_view key,
                                                                std::string_view user_message,
                                                                std::int64_t max_tokens,
                                                                std::chrono::milliseconds timeout);

}  // namespace zuvo::core::dictation::cleanup
