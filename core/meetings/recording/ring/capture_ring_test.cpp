#include "core/meetings/recording/ring/capture_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zuvo::core::meetings::recording {

// Lays raw bytes into the ring as a producer would before publishing, so tests can show what
// the consumer does with headers it must not trust.
struct CaptureRingTestAccess {
  static void publish_raw(CaptureRing& ring, std::span<const std::byte> bytes) {
    auto write = ring.write_pos_.load();
    ring.copy_in(write, bytes.data(), bytes.size());
    ring.write_pos_.store(write + bytes.size());
  }
};

namespace {

std::vector<std::byte> bytes_of(std::string_view text) {
  auto span = std::as_bytes(std::span(text.data(), text.size()));
  return {span.begin(), span.end()};
}

std::byte pattern_byte(std::uint64_t seed, std::size_t i) {
  return static_cast<std::byte>((seed * 131 + i * 7) & 0xff);
}

std::vector<std::byte> pattern(std::size_t size, std::uint64_t seed) {
  std::vector<std::byte> out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = pattern_byte(seed, i);
  return out;
}

void fill_pattern(std::vector<std::byte>& out, std::size_t size, std::uint64_t seed) {
  out.resize(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = pattern_byte(seed, i);
}

bool is_pattern(const std::vector<std::byte>& bytes, std::size_t size, std::uint64_t seed) {
  if (bytes.size() != size) return false;
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != pattern_byte(seed, i)) return false;
  }
  return true;
}

std::vector<std::byte> header(std::uint8_t kind, std::uint32_t length, std::uint64_t value) {
  std::vector<std::byte> h(kRingHeaderBytes);
  h[0] = std::byte{kind};
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<std::byte>((length >> (8 * i)) & 0xff);
  for (int i = 0; i < 8; ++i) h[8 + i] = static_cast<std::byte>((value >> (8 * i)) & 0xff);
  return h;
}

TEST(CaptureRing, CarriesEachKindWithItsPayloadAndValue) {
  struct Case {
    RecordKind kind;
    std::vector<std::byte> payload;
    std::uint64_t value;
  };
  const std::vector<Case> cases = {
      {RecordKind::audio, pattern(640, 1), 123456789012345ULL},
      {RecordKind::flush, {}, 0},
      {RecordKind::finish, bytes_of("C:\\meetings\\mic.wav"), 0},
      {RecordKind::finish, {}, 0},
      {RecordKind::gap, {}, 0},
      {RecordKind::audio, pattern(1, 2), 0xFFFFFFFFFFFFFFFFULL},
  };
  auto ring = ring_create(kCaptureRingBytes);
  for (const auto& c : cases) ASSERT_TRUE(ring_push(*ring, c.kind, c.payload, c.value));

  std::vector<std::byte> payload;
  for (const auto& c : cases) {
    auto popped = ring_pop(*ring, payload);
    ASSERT_TRUE(popped);
    EXPECT_EQ(*popped, (PoppedRecord{c.kind, c.value}));
    EXPECT_EQ(payload, c.payload);
  }
  EXPECT_FALSE(ring_pop(*ring, payload));
}

TEST(CaptureRing, RecordsCrossingTheEndReadBackIdentical) {
  // With a 40-byte ring, a first record of `lead` bytes moves the positions so that the second
  // record's header or payload splits at the buffer's end.
  for (std::size_t lead = 0; lead <= 24; ++lead) {
    SCOPED_TRACE(lead);
    auto ring = ring_create(40);
    std::vector<std::byte> payload;
    ASSERT_TRUE(ring_push(*ring, RecordKind::gap, pattern(lead, 9), 0));
    ASSERT_TRUE(ring_pop(*ring, payload));
    const auto second = pattern(24, lead);
    ASSERT_TRUE(ring_push(*ring, RecordKind::audio, second, 0x0102030405060708ULL));
    auto popped = ring_pop(*ring, payload);
    ASSERT_TRUE(popped);
    EXPECT_EQ(popped->value, 0x0102030405060708ULL);
    EXPECT_EQ(payload, second);
  }
}

TEST(CaptureRing, PushFitsExactlyTheFreeSpaceAndRefusesOneByteMore) {
  auto ring = ring_create(100);
  ASSERT_TRUE(ring_push(*ring, RecordKind::audio, pattern(20, 1), 5));  // 36 used, 64 free
  EXPECT_FALSE(ring_push(*ring, RecordKind::audio, pattern(64 - 16 + 1, 2), 6));
  ASSERT_TRUE(ring_push(*ring, RecordKind::audio, pattern(64 - 16, 3), 7));
  EXPECT_FALSE(ring_push(*ring, RecordKind::flush, {}, 0));

  // The refusals changed nothing: exactly the two accepted records come out.
  std::vector<std::byte> payload;
  EXPECT_EQ(ring_pop(*ring, payload), (PoppedRecord{RecordKind::audio, 5}));
  EXPECT_EQ(payload, pattern(20, 1));
  EXPECT_EQ(ring_pop(*ring, payload), (PoppedRecord{RecordKind::audio, 7}));
  EXPECT_EQ(payload, pattern(48, 3));
  EXPECT_FALSE(ring_pop(*ring, payload));
}

TEST(CaptureRing, SmallCapacityIsRaisedAndAnEmptyRecordCostsSixteenBytes) {
  auto ring = ring_create(3);
  EXPECT_EQ(ring->capacity(), 16u);
  std::vector<std::byte> payload;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(ring_push(*ring, RecordKind::flush, {}, 0));
    EXPECT_FALSE(ring_push(*ring, RecordKind::gap, {}, 0));
    EXPECT_EQ(ring_pop(*ring, payload), (PoppedRecord{RecordKind::flush, 0}));
    EXPECT_TRUE(payload.empty());
  }
}

TEST(CaptureRing, PopWaitsForAWholeRecord) {
  auto ring = ring_create(64);
  std::vector<std::byte> payload;
  const auto full = header(1, 8, 42);

  // 15 header bytes readable: nothing.
  CaptureRingTestAccess::publish_raw(*ring, std::span(full).first(15));
  EXPECT_FALSE(ring_pop(*ring, payload));
  // Whole header, payload only partly there: nothing, and nothing consumed.
  CaptureRingTestAccess::publish_raw(*ring, std::span(full).subspan(15));
  const auto body = pattern(8, 4);
  CaptureRingTestAccess::publish_raw(*ring, std::span(body).first(7));
  EXPECT_FALSE(ring_pop(*ring, payload));
  EXPECT_FALSE(ring_pop(*ring, payload));
  // Once the last byte lands, the same record comes out whole.
  CaptureRingTestAccess::publish_raw(*ring, std::span(body).subspan(7));
  EXPECT_EQ(ring_pop(*ring, payload), (PoppedRecord{RecordKind::audio, 42}));
  EXPECT_EQ(payload, body);
}

TEST(CaptureRing, UnknownKindIsNeverConsumed) {
  for (std::uint8_t kind : {0, 5, 255}) {
    SCOPED_TRACE(static_cast<int>(kind));
    auto ring = ring_create(64);
    CaptureRingTestAccess::publish_raw(*ring, header(kind, 0, 0));
    std::vector<std::byte> payload = pattern(3, 1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(ring_pop(*ring, payload));
    EXPECT_EQ(payload, pattern(3, 1));  // untouched
    // Its bytes stay unread, so the ring has only 48 bytes free.
    EXPECT_FALSE(ring_push(*ring, RecordKind::audio, pattern(33, 2), 0));
    EXPECT_TRUE(ring_push(*ring, RecordKind::audio, pattern(32, 2), 0));
  }
}

// The size and content of record `seq`, so the consumer can check what it receives.
std::size_t size_of(std::uint64_t seq) { return (seq * 37) % 700; }

TEST(CaptureRingThreads, ManyRecordsArriveInOrderAndIntact) {
  constexpr std::uint64_t kRecords = 200000;
  auto ring = ring_create(4096);  // small, so both ends wrap and wait on each other often

  std::thread producer([ring] {
    std::vector<std::byte> payload;
    payload.reserve(700);
    for (std::uint64_t seq = 0; seq < kRecords; ++seq) {
      fill_pattern(payload, size_of(seq), seq);
      const auto kind = seq % 5 == 0 ? RecordKind::gap : RecordKind::audio;
      while (!ring_push(*ring, kind, payload, seq)) std::this_thread::yield();
    }
  });

  std::vector<std::byte> payload;
  payload.reserve(700);
  std::uint64_t next = 0;
  std::uint64_t faults = 0;
  while (next < kRecords) {
    auto popped = ring_pop(*ring, payload);
    if (!popped) {
      std::this_thread::yield();
      continue;
    }
    const auto kind = next % 5 == 0 ? RecordKind::gap : RecordKind::audio;
    if (popped->value != next || popped->kind != kind ||
        !is_pattern(payload, size_of(next), next)) {
      ++faults;
    }
    ++next;
  }
  producer.join();
  EXPECT_EQ(faults, 0u);
  EXPECT_FALSE(ring_pop(*ring, payload));
}

TEST(CaptureRingThreads, AFullRingRefusesTheNewestAndKeepsWhatItAccepted) {
  constexpr std::uint64_t kRecords = 100000;
  auto ring = ring_create(2048);
  std::atomic<bool> done{false};
  std::vector<std::uint64_t> accepted;

  // The producer never waits: a refused record is dropped, as a capture thread does.
  std::thread producer([&] {
    std::vector<std::byte> payload;
    payload.reserve(700);
    for (std::uint64_t seq = 0; seq < kRecords; ++seq) {
      fill_pattern(payload, size_of(seq), seq);
      if (ring_push(*ring, RecordKind::audio, payload, seq)) {
        accepted.push_back(seq);
      }
    }
    done.store(true, std::memory_order_release);
  });

  std::vector<std::uint64_t> received;
  std::vector<std::byte> payload;
  payload.reserve(700);
  std::uint64_t faults = 0;
  for (;;) {
    const bool finished = done.load(std::memory_order_acquire);
    auto popped = ring_pop(*ring, payload);
    if (popped) {
      if (!is_pattern(payload, size_of(popped->value), popped->value)) ++faults;
      received.push_back(popped->value);
    } else if (finished) {
      break;
    }
  }
  producer.join();
  EXPECT_EQ(faults, 0u);
  EXPECT_EQ(received, accepted);
  EXPECT_LT(accepted.size(), kRecords);  // the 2 KiB ring did fill up
}

}  // namespace
}  // namespace zuvo::core::meetings::recording
