#include "hub/dictation/local_speech/stt_worker_reader.h"

#include <thread>

#include <gtest/gtest.h>

namespace zuvo::hub::dictation::local_speech {
namespace {

using namespace std::chrono_literals;

// Every reply of `stream`, fed in pieces of `step` bytes.
std::vector<std::string> replies_of(std::string_view stream, std::size_t step) {
  ReplyLineSplitter splitter;
  std::vector<std::string> out;
  for (std::size_t at = 0; at < stream.size(); at += step) splitter.feed(stream.substr(at, step), out);
  if (auto last = splitter.finish()) out.push_back(*last);
  return out;
}

TEST(ReplyLineSplitter, PicksRepliesOutOfOtherOutputInAnyPieces) {
  const std::string long_noise(20000, 'x');
  const struct {
    std::string stream;
    std::vector<std::string> want;
  } cases[] = {
      {"@@zuvo-stt@@{\"ok\":true}\r\n", {"{\"ok\":true}"}},
      {"@@zuvo-stt@@{}\r\r\r\n", {"{}"}},
      {"loading model...@@zuvo-stt@@{\"a\":1}\n", {"{\"a\":1}"}},
      {"@@zuvo-stt@@\n", {""}},
      {"@@zuvo-stt@@x@@zuvo-stt@@y\n", {"x@@zuvo-stt@@y"}},
      {"a\r\nb\rc@@zuvo-stt@@d\r\n", {"d"}},
      {"no marker\n" + long_noise + "\n@@zuvo-stt@@1\n", {"1"}},
      {long_noise + "@@zuvo-stt@@tail\n", {"tail"}},
      {"\xff\xfe\xc3@@zuvo-stt@@ok\n", {"ok"}},
      {"@@zuvo-stt@@bad \xc3(\n", {"bad \xEF\xBF\xBD("}},
      {"@@zuvo-stt@@1\n@@zuvo-stt@@2\n@@zuvo-stt@@3", {"1", "2", "3"}},
      {"@@zuvo-stt@", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    for (const std::size_t step : {std::size_t{1}, std::size_t{5}, std::size_t{8192}, c.stream.size() + 1}) {
      EXPECT_EQ(replies_of(c.stream, step), c.want) << c.stream.substr(0, 60) << " in steps of " << step;
    }
  }
}

TEST(ReplyReader, SendsRepliesInOrderAndClosesTheChannelAtTheEnd) {
  auto pipe = os::make_pipe();
  ASSERT_TRUE(pipe);
  auto [sender, receiver] = make_reply_channel();
  std::thread reader(stt_worker_stdout_reader, std::move(pipe->reader), std::move(sender));
  ASSERT_TRUE(pipe->writer->write_all("engine says hi\n@@zuvo-stt@@first\n@@zuvo-stt@@sec"));
  EXPECT_EQ(std::get<std::string>(receiver.receive_for(60s)), "first");
  EXPECT_TRUE(std::holds_alternative<ReplyTimedOut>(receiver.receive_for(1ms)));
  ASSERT_TRUE(pipe->writer->write_all("ond\n"));
  EXPECT_EQ(std::get<std::string>(receiver.receive_for(60s)), "second");
  pipe->writer.reset();
  reader.join();
  // Closed at once, not after the time-out.
  EXPECT_TRUE(std::holds_alternative<ReplyChannelClosed>(receiver.receive_for(1h)));
}

TEST(ReplyReader, StopsWhenNobodyListens) {
  auto pipe = os::make_pipe();
  ASSERT_TRUE(pipe);
  auto channel = make_reply_channel();
  std::thread reader(stt_worker_stdout_reader, std::move(pipe->reader), std::move(channel.first));
  { auto gone = std::move(channel.second); }
  // The reader ends on its next reply although the stream stays open, and closes its end.
  ASSERT_TRUE(pipe->writer->write_all("@@zuvo-stt@@late\n"));
  reader.join();
  EXPECT_EQ(pipe->writer->write_all("more").error().code, "closed");
}

}  // namespace
}  // namespace zuvo::hub::dictation::local_speech
