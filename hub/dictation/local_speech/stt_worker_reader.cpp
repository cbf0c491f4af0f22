#include "hub/dictation/local_speech/stt_worker_reader.h"

#include <array>

#include "base/utf.h"
#include "hub/dictation/local_speech/stt_worker_loop.h"

namespace zuvo::hub::dictation::local_speech {
namespace {

constexpr std::size_t kReadStep = 8192;

}  // namespace

std::optional<std::string> ReplyLineSplitter::take_line() {
  std::optional<std::string> reply;
  if (marked_) {
    // The marker is ASCII, which no invalid sequence can swallow, so it is found in the raw
    // bytes and only the reply is repaired.
    std::string_view rest(line_);
    rest.remove_prefix(rest.find(kSttReplyMarker) + kSttReplyMarker.size());
    while (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    reply = base::repair_utf8(rest);
  }
  line_.clear();
  marked_ = false;
  return reply;
}

void ReplyLineSplitter::feed(std::string_view bytes, std::vector<std::string>& replies) {
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    const auto piece = bytes.substr(0, end);
    // Search from where a marker that started in the bytes kept so far could begin.
    const std::size_t from = line_.size() >= kSttReplyMarker.size() ? line_.size() - (kSttReplyMarker.size() - 1) : 0;
    line_.append(piece);
    if (!marked_ && line_.find(kSttReplyMarker, from) != std::string::npos) marked_ = true;
    if (!marked_ && line_.size() > kReadStep) {
      // Output of no interest: keep only the tail that could begin a marker.
      line_.erase(0, line_.size() - (kSttReplyMarker.size() - 1));
    }
    if (end == std::string_view::npos) return;
    if (auto reply = take_line()) replies.push_back(std::move(*reply));
    bytes.remove_prefix(end + 1);
  }
}

std::optional<std::string> ReplyLineSplitter::finish() { return take_line(); }

void stt_worker_stdout_reader(std::unique_ptr<os::PipeReader> pipe, ReplySender replies) {
  ReplyLineSplitter splitter;
  std::vector<std::string> ready;
  auto buffer = std::make_unique<std::array<char, kReadStep>>();
  for (;;) {
    const auto got = pipe->read(*buffer);
    if (!got || *got == 0) break;
    splitter.feed(std::string_view(buffer->data(), *got), ready);
    for (auto& reply : ready) {
      if (!replies.send(std::move(reply))) return;
    }
    ready.clear();
  }
  if (auto last = splitter.finish()) replies.send(std::move(*last));
}

}  // namespace zuvo::hub::dictation::local_speech
