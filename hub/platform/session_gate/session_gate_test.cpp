#include "hub/platform/session_gate/session_gate.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/uuid.h"

namespace zuvo::hub::platform {
namespace {

RequireSession signed_in(std::string owner) {
  return [owner] { return base::Result<Session>(Session{owner}); };
}
RequireSession failing(std::string code, std::string message) {
  return [code, message]() -> base::Result<Session> { return base::fail(code, message); };
}

std::unique_ptr<SessionStore> minting() { return std::make_unique<MintingSessionStore>(); }

TEST(SessionGate, RefusalsFollowTheTable) {
  struct Case {
    const char* name;
    RequireSession session;
    bool store_opens;
    TakeIdentity identity;
    CaptureSource source;
    base::Error want;
  };
  const Case cases[] = {
      {"signed out", failing("not_signed_in", "sign-in is not set up"), true, {"acct-a"}, {},
       {"not_signed_in", "nobody is signed in"}},
      {"stored session unreadable", failing("storage", "the stored session could not be read"), true, {"acct-a"}, {},
       {"storage", "the stored session could not be read"}},
      {"store unavailable, signed in", signed_in("acct-a"), false, {"acct-a"}, {},
       {"unavailable", "the session store cannot be used in this run"}},
      {"store unavailable, signed out", failing("not_signed_in", "nobody is signed in"), false, {"acct-a"}, {},
       {"unavailable", "the session store cannot be used in this run"}},
      {"take of another account", signed_in("acct-b"), true, {"acct-a"}, {},
       {"session_changed", "the session changed (a sign-out or another sign-in)"}},
      {"malformed capture id", signed_in("acct-a"), true, {"acct-a"}, {"mic", "not-a-uuid"},
       {"invalid", "the capture source was refused"}},
  };
  for (const auto& c : cases) {
    SessionStoreSlot slot;
    if (c.store_opens) slot.fill(minting());
    else slot.fill_unavailable();
    auto got = session_store_admit_capture(c.session, slot, c.identity, c.source);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error(), c.want) << c.name;
  }
}

TEST(SessionGate, NeverFilledSlotIsUnavailable) {
  SessionStoreSlot slot;
  auto got = session_store_admit_capture(signed_in("a"), slot, {"a"}, {});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().code, "unavailable");
}

TEST(SessionGate, AdmitsAndMintsNewCaptureIds) {
  SessionStoreSlot slot;
  ASSERT_TRUE(slot.fill(minting()));
  EXPECT_FALSE(slot.fill_unavailable());  // set once per run
  auto fresh = session_store_admit_capture(signed_in("acct"), slot, {"acct"}, {"mic", std::nullopt});
  ASSERT_TRUE(fresh.has_value());
  EXPECT_TRUE(fresh->new_capture);
  EXPECT_TRUE(base::Uuid::parse(fresh->capture_id).has_value());
  auto again = session_store_admit_capture(signed_in("acct"), slot, {"acct"}, {"mic", fresh->capture_id});
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->new_capture);
  EXPECT_EQ(again->capture_id, fresh->capture_id);
}

TEST(SessionGate, StartUpFillsTheSlotEitherWay) {
  SessionStoreSlot opened;
  open_session_store_at_start(opened, [] { return base::Result<std::unique_ptr<SessionStore>>(minting()); });
  EXPECT_TRUE(session_store_admit_capture(signed_in("a"), opened, {"a"}, {}).has_value());

  SessionStoreSlot failed;
  open_session_store_at_start(failed,
                              []() -> base::Result<std::unique_ptr<SessionStore>> { return base::fail("io", "disk"); });
  EXPECT_TRUE(failed.filled());
  EXPECT_FALSE(failed.fill(minting()));  // unavailable stays until restart
  EXPECT_EQ(session_store_admit_capture(signed_in("a"), failed, {"a"}, {}).error().code, "unavailable");
}

// A store that notices when two admissions overlap.
class OverlapStore final : public SessionStore {
 public:
  std::expected<Admission, StoreFailure> admit(const std::optional<Session>&, const TakeIdentity&,
                                               CaptureSource) override {
    if (inside_++ != 0) overlapped_ = true;
    std::this_thread::yield();
    --inside_;
    return Admission{"id", true, "b"};
  }
  int inside_ = 0;  // unsynchronised on purpose: the slot's lock must serialise admissions
  bool overlapped_ = false;
};

TEST(SessionGate, AdmissionsAreSerialised) {
  SessionStoreSlot slot;
  auto store = std::make_unique<OverlapStore>();
  OverlapStore* seen = store.get();
  slot.fill(std::move(store));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) (void)session_store_admit_capture(signed_in("b"), slot, {"b"}, {});
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(seen->overlapped_);
}

}  // namespace
}  // namespace zuvo::hub::platform
