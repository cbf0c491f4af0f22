#include "desktop/dictation_socket/capture_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zuvo::desktop::dictation_socket {
namespace {

TEST(CaptureBufferTest, SamplesAreLittleEndianAndDropATrailingOddByte) {
  auto buffer = new_shared_capture();
  buffer->write(std::string("\x01\x00\xff\xff\x00\x80\x07", 7));
  EXPECT_EQ(buffer->byte_length(), 7u);
  EXPECT_EQ(buffer->samples(), (std::vector<std::int16_t>{1, -1, -32768}));
  EXPECT_EQ(buffer->bytes_from(2, 3), std::string("\xff\xff\x00", 3));
  EXPECT_EQ(buffer->bytes_from(7, 10), "");
}

TEST(CaptureBufferTest, CloseStopsWritesAndReportsLostAudio) {
  auto buffer = new_shared_capture();
  buffer->write("abcd");
  buffer->mark_incomplete();
  const auto closed = buffer->close();
  EXPECT_EQ(closed.length, 4u);
  EXPECT_FALSE(closed.whole);
  EXPECT_FALSE(buffer->write("ef"));
  EXPECT_EQ(buffer->byte_length(), 4u);
}

TEST(CaptureBufferTest, ReadWindowCopiesWholeRangesOnly) {
  auto buffer = new_shared_capture();
  buffer->write("abcdef");
  struct Case {
    std::size_t offset;
    std::size_t length;
    std::optional<std::string> bytes;
  };
  for (const Case& c : {Case{0, 6, "abcdef"}, Case{2, 3, "cde"}, Case{6, 0, ""}, Case{3, 0, ""},
                        Case{4, 3, std::nullopt}, Case{7, 0, std::nullopt},
                        Case{2, SIZE_MAX, std::nullopt}, Case{SIZE_MAX, 2, std::nullopt}}) {
    EXPECT_EQ(buffer->read_window(c.offset, c.length), c.bytes) << c.offset << "+" << c.length;
  }
}

}  // namespace
}  // namespace zuvo::desktop::dictation_socket
