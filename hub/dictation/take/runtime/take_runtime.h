#pragma once
// The take runtime, built once per process: the token cell and keeper, the account identity
// slot, the take store over Dictation/Takes, the take command channel with the process-wide
// take sender, and the threads "zuvo-dictation-take-network", "zuvo-dictation-take" and
// "zuvo-dictation-take-watch". No failure here stops the hub: it is logged under "online take"
// and the missing piece makes online takes refuse.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/named_thread.h"
#include "hub/dictation/take/runtime/take_channel.h"
#include "hub/dictation/take/runtime/take_thread.h"
#include "os/clock/clock.h"

namespace zuvo::hub::dictation::take {

// Where the token keeper publishes the realtime session token's state; its fields belong to
// the keeper.
struct TokenCell {
  std::mutex mu;
  std::uint8_t status = 0;  // 0: nothing kept yet
};

struct AccountIdentity;  // the online side's account identity

// A started token keeper: nudge asks it to refresh now (sets its refresh-requested flag, wakes it).
class TokenKeeperHandle {
 public:
  virtual ~TokenKeeperHandle() = default;
  virtual void nudge() = 0;
};

// The shared runtime record. Thread-safe: one lock for the keeper slot, one for the identity.
class TakeRuntime {
 public:
  std::shared_ptr<TokenCell> token_cell = std::make_shared<TokenCell>();

  void set_keeper(std::shared_ptr<TokenKeeperHandle> keeper);
  // Under the runtime lock: nudges the keeper; false when there is none.
  bool nudge_token_keeper();
  void set_identity(std::shared_ptr<const AccountIdentity> identity);
  std::shared_ptr<const AccountIdentity> identity() const;

 private:
  mutable std::mutex keeper_mu_;
  std::shared_ptr<TokenKeeperHandle> keeper_;
  mutable std::mutex identity_mu_;
  std::shared_ptr<const AccountIdentity> identity_;
};

struct ClaimRecord;      // defined by the online side
struct AdmissionRecord;  // defined by the online side

// The admission-ticket operations over Dictation/Takes. Thread-safe.
class TakeStore {
 public:
  virtual ~TakeStore() = default;
  virtual std::shared_ptr<ClaimRecord> take_store_claim_record(TakeId take_id) = 0;
  virtual std::shared_ptr<AdmissionRecord> take_store_admission_record(TakeId take_id) = 0;
};

// Answers nothing to both: every online take is refused at admission.
class NullTakeStore final : public TakeStore {
 public:
  std::shared_ptr<ClaimRecord> take_store_claim_record(TakeId) override { return nullptr; }
  std::shared_ptr<AdmissionRecord> take_store_admission_record(TakeId) override { return nullptr; }
};

inline constexpr std::uint8_t kNetworkChanged = 0;
inline constexpr std::uint8_t kNetworkLost = 1;
inline constexpr std::uint8_t kNetworkRestored = 2;

// A subscription to the hub's network notices.
class NetworkNotices {
 public:
  virtual ~NetworkNotices() = default;
  // Blocks for the next notice code; none once the notices end.
  virtual std::optional<std::uint8_t> next() = 0;
};

// What the take runtime needs of the rest of the hub.
struct TakeRuntimeServices {
  std::shared_ptr<os::Clock> clock;
  std::uint64_t process_id = 0;
  // Starts "zuvo-token-keeper" for the cell.
  std::function<base::Result<std::shared_ptr<TokenKeeperHandle>>(std::shared_ptr<TokenCell>,
                                                                 std::shared_ptr<TakeRuntime>)>
      start_token_keeper;
  // Listens to a front-end event (the payload is not read).
  std::function<void(std::string event, std::function<void()> handler)> listen;
  std::function<base::Result<std::filesystem::path>()> local_data_folder;
  // Creates the folder with its parents and opens the store over it.
  std::function<base::Result<std::shared_ptr<TakeStore>>(const std::filesystem::path&)> open_take_store;
  std::function<std::shared_ptr<NetworkNotices>()> subscribe_network_notices;
  // Built on the take thread before its first pass: the other stages' step handlers.
  std::function<std::unique_ptr<TakeStepHandlers>(const TakeSender&, std::shared_ptr<TakeRuntime>,
                                                  std::shared_ptr<TakeStore>)>
      make_step_handlers;
  std::function<void(std::stop_token)> watchdog;  // body of "zuvo-dictation-take-watch"
  TakeThreadGauges* gauges = nullptr;             // none: the process-wide gauges
  base::ThreadOptions take_thread_options{};
};

// What create_take_runtime built. Its threads are never joined while it lives; destroying it
// (tests only) drops its sender and asks the threads to end.
class TakeRuntimeHost {
 public:
  ~TakeRuntimeHost();
  const std::shared_ptr<TakeRuntime>& runtime() const { return runtime_; }
  const std::shared_ptr<TakeStore>& store() const { return store_; }
  // A copy of the take sender; none when the channel was never made.
  std::optional<TakeSender> take_sender() const;
  // After a resume: nudges the keeper and posts the network step "woke from sleep".
  void note_woke_from_sleep();
  const TakeClock& take_clock() const { return *take_clock_; }
  TakeThreadGauges& gauges() const { return *gauges_; }

 private:
  friend std::unique_ptr<TakeRuntimeHost> build_take_runtime(TakeRuntimeServices services);
  std::shared_ptr<TakeRuntime> runtime_;
  std::shared_ptr<TakeStore> store_;
  std::shared_ptr<TakeClock> take_clock_;
  TakeThreadGauges* gauges_ = nullptr;
  std::optional<TakeSender> sender_;
  std::optional<base::NamedThread> network_thread_;
  std::optional<base::NamedThread> take_thread_;
  std::optional<base::NamedThread> watch_thread_;
};

// Steps 2 to 9 of the take runtime's creation, for one owner.
std::unique_ptr<TakeRuntimeHost> build_take_runtime(TakeRuntimeServices services);

// Builds the process-wide runtime once; a second call does nothing and answers false.
bool create_take_runtime(TakeRuntimeServices services);
// The process-wide runtime; none before create_take_runtime.
TakeRuntimeHost* take_runtime_host();

// Posts a signal to the take thread. For a start, first records the take clock as the last
// start hand-off and raises the highest handed-off take id. False when nothing took it.
bool post_take_signal(const TakeSender& sender, TakeSignal signal, const TakeClock& clock,
                      TakeThreadGauges& gauges);
// Through the process-wide take sender; does nothing before the runtime exists.
bool post_take_signal(TakeSignal signal);

// The network watch: posts "network changed" for changed, the network-back step for restored;
// ends when the notices end or the take thread is gone.
void take_network_watch_loop(NetworkNotices& notices, const TakeSender& sender);

}  // namespace zuvo::hub::dictation::take
