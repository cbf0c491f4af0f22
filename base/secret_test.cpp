#include "base/secret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory_resource>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::base {
namespace {

// Fills each allocation with a pattern and, when it is given back (still live
// memory), records whether every byte of it had been zeroed.
class CheckingResource : public std::pmr::memory_resource {
 public:
  struct Freed {
    std::size_t bytes;
    bool all_zero;
  };
  std::vector<Freed> freed;
  int live = 0;

 private:
  void* do_allocate(std::size_t bytes, std::size_t align) override {
    void* p = std::pmr::new_delete_resource()->allocate(bytes, align);
    std::memset(p, 0xA5, bytes);
    ++live;
    return p;
  }
  void do_deallocate(void* p, std::size_t bytes, std::size_t align) override {
    const auto* b = static_cast<const unsigned char*>(p);
    freed.push_back({bytes, std::all_of(b, b + bytes, [](unsigned char c) { return c == 0; })});
    --live;
    std::pmr::new_delete_resource()->deallocate(p, bytes, align);
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
};

TEST(SecretString, ReleaseZeroesTheWholeAllocationSpareIncluded) {
  CheckingResource memory;
  {
    SecretString key(&memory);
    key.reserve(64);
    key.append("auth-key-bytes");
    ASSERT_LT(key.size(), key.capacity());
  }
  ASSERT_EQ(memory.freed.size(), 1u);
  EXPECT_EQ(memory.freed[0].bytes, 64u);
  EXPECT_TRUE(memory.freed[0].all_zero);
  EXPECT_EQ(memory.live, 0);
}

TEST(SecretString, GrowingWipesTheOldAllocation) {
  CheckingResource memory;
  SecretString phrase("abandon ability", &memory);
  const std::size_t first = phrase.capacity();
  phrase.append(std::string(first * 3, 'x'));
  ASSERT_EQ(memory.freed.size(), 1u);
  EXPECT_EQ(memory.freed[0].bytes, first);
  EXPECT_TRUE(memory.freed[0].all_zero);
  EXPECT_EQ(phrase.view(), "abandon ability" + std::string(first * 3, 'x'));
}

TEST(SecretString, WipeBufferKeepsTheAllocation) {
  CheckingResource memory;
  SecretString code("123456", &memory);
  const char* data = code.data();
  const std::size_t capacity = code.capacity();
  wipe_buffer(code);
  EXPECT_EQ(code.size(), 0u);
  EXPECT_EQ(code.capacity(), capacity);
  EXPECT_EQ(code.data(), data);
  EXPECT_TRUE(std::all_of(data, data + capacity, [](char c) { return c == 0; }));
  EXPECT_TRUE(memory.freed.empty());
}

TEST(SecretString, MoveHandsOverWithoutWiping) {
  CheckingResource memory;
  std::vector<SecretString> holder;
  {
    SecretString bundle("bundle", &memory);
    holder.push_back(std::move(bundle));
  }
  EXPECT_TRUE(memory.freed.empty());
  EXPECT_EQ(holder[0].view(), "bundle");
  holder.clear();
  ASSERT_EQ(memory.freed.size(), 1u);
  EXPECT_TRUE(memory.freed[0].all_zero);
}

TEST(SecretString, AssignmentWipesWhatWasThere) {
  CheckingResource memory;
  SecretString a("a-long-old-secret", &memory);
  a = SecretString("new", &memory);  // move-assign releases the old allocation
  ASSERT_FALSE(memory.freed.empty());
  EXPECT_TRUE(memory.freed.back().all_zero);

  SecretString b("a-long-old-secret", &memory);
  const char* data = b.data();
  const SecretString shorter("xy", &memory);
  b = shorter;  // copy-assign reuses the allocation
  EXPECT_EQ(b.data(), data);
  EXPECT_EQ(b.view(), "xy");
  EXPECT_TRUE(std::all_of(data + 2, data + b.capacity(), [](char c) { return c == 0; }));
}

TEST(SecretString, EmptyBufferNeedsNoAllocation) {
  CheckingResource memory;
  {
    SecretString none(&memory);
    wipe_buffer(none);
    none.append("");
  }
  EXPECT_TRUE(memory.freed.empty());
  EXPECT_EQ(memory.live, 0);
}

TEST(SecretString, Equality) {
  EXPECT_EQ(SecretString("abc"), SecretString("abc"));
  EXPECT_NE(SecretString("abc"), SecretString("abd"));
  EXPECT_NE(SecretString("abc"), SecretString("ab"));
  EXPECT_EQ(SecretString(), SecretString(""));
}

}  // namespace
}  // namespace zuvo::base
