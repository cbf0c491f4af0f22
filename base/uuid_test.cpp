#include "base/uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace zuvo::base {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

constexpr std::int64_t kExampleMs = 1645557742000;  // the RFC 9562 v7 example: 0x017F22E279B0

system_clock::time_point at_ms(std::int64_t ms) { return system_clock::time_point(milliseconds(ms)); }

int variant_bits(const Uuid& u) { return u.bytes[8] >> 6; }

TEST(Uuid, ParsesEitherCaseAndFormatsLowerCase) {
  auto u = Uuid::parse("017F22E2-79B0-7CC3-98C4-DC0C0C07398F");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->to_string(), "017f22e2-79b0-7cc3-98c4-dc0c0c07398f");
  EXPECT_EQ(u->version(), 7);
  EXPECT_EQ(variant_bits(*u), 0b10);
  EXPECT_EQ(u->v7_unix_ms(), kExampleMs);
  EXPECT_EQ(Uuid::parse(u->to_string()).value(), *u);
  EXPECT_EQ(Uuid::parse("919108f7-52d1-4320-9bac-f847db4148a8")->version(), 4);
  EXPECT_TRUE(Uuid::parse("00000000-0000-0000-0000-000000000000")->is_nil());
}

TEST(Uuid, RejectsNonCanonicalText) {
  const std::vector<std::string> bad = {
      "",
      "017f22e279b07cc398c4dc0c0c07398f",        // no hyphens
      "{017f22e2-79b0-7cc3-98c4-dc0c0c07398f}",  // braces
      "urn:uuid:017f22e2-79b0-7cc3-98c4-dc0c0c07398f",
      "017f22e2-79b07-cc3-98c4-dc0c0c07398f",    // misplaced hyphen
      "017f22e2-79b0-7cc3-98c4-dc0c0c07398g",    // not hex
      "017f22e2-79b0-7cc3-98c4-dc0c0c07398",     // short
      "017f22e2-79b0-7cc3-98c4-dc0c0c07398f0",   // long
      " 17f22e2-79b0-7cc3-98c4-dc0c0c07398f",
      "+17f22e2-79b0-7cc3-98c4-dc0c0c07398f",
  };
  for (const auto& text : bad) {
    auto r = Uuid::parse(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().code, "invalid_uuid");
  }
}

TEST(Uuid, V4HasVersionAndVariantBits) {
  std::set<Uuid> seen;
  for (int i = 0; i < 1000; ++i) {
    Uuid u = Uuid::v4();
    EXPECT_EQ(u.version(), 4);
    EXPECT_EQ(variant_bits(u), 0b10);
    EXPECT_TRUE(seen.insert(u).second);
  }
}

TEST(Uuid, V7LaysOutTheTimestampAsTheRfcExample) {
  UuidV7Generator gen;
  Uuid u = gen.next(at_ms(kExampleMs));
  EXPECT_EQ(u.to_string().substr(0, 15), "017f22e2-79b0-7");
  EXPECT_EQ(u.version(), 7);
  EXPECT_EQ(variant_bits(u), 0b10);
  EXPECT_EQ(u.v7_unix_ms(), kExampleMs);
  // The text sorts by time: the first 12 hex digits are the timestamp.
  Uuid later = gen.next(at_ms(kExampleMs + 2'000'000'000));
  EXPECT_EQ(later.to_string().substr(0, 13), "017f9a18-0db0");
  EXPECT_LT(u.to_string(), later.to_string());
}

TEST(Uuid, V7IsStrictlyIncreasingWithinOneMillisecondAndWhenTheClockStepsBack) {
  UuidV7Generator gen;
  const std::int64_t base = kExampleMs;
  Uuid prev = gen.next(at_ms(base));
  for (int i = 0; i < 10000; ++i) {
    // Every fourth call the clock goes back a second; the rest share one millisecond.
    const std::int64_t ms = (i % 4 == 3) ? base - 1000 : base;
    Uuid next = gen.next(at_ms(ms));
    ASSERT_LT(prev, next) << i;
    ASSERT_LT(prev.to_string(), next.to_string()) << i;
    ASSERT_EQ(next.v7_unix_ms(), base);
    ASSERT_EQ(next.version(), 7);
    ASSERT_EQ(variant_bits(next), 0b10);
    prev = next;
  }
  EXPECT_EQ(gen.next(at_ms(base + 1)).v7_unix_ms(), base + 1);
}

TEST(Uuid, V7FromManyThreadsIsUnique) {
  constexpr int kThreads = 8, kEach = 2000;
  std::vector<std::vector<Uuid>> got(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&got, t] {
        for (int i = 0; i < kEach; ++i) got[t].push_back(Uuid::v7());
      });
    }
  }
  std::set<Uuid> all;
  for (const auto& ids : got) {
    for (std::size_t i = 1; i < ids.size(); ++i) ASSERT_LT(ids[i - 1], ids[i]);
    all.insert(ids.begin(), ids.end());
  }
  EXPECT_EQ(all.size(), std::size_t{kThreads * kEach});
}

}  // namespace
}  // namespace zuvo::base
