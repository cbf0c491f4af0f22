#pragma once
// The library pass of the History owner: it clears what is owed to the account library (deletes,
// edits, account retention), publishes the signed-in account's waiting rows oldest first with
// `finalize_text`, marks the rows whose receipt came back and hands the artwork of their
// applications to the thread "zuvo-history-app-artwork". It also keeps the source-device
// descriptor that published rows carry. A pass runs on the History thread with the owner to
// itself; outcomes go to the owner and to the "history" stage log, never to the caller.
// `make_library_pass` gives the `HistoryContext::library_pass` hook.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/named_thread.h"
#include "desktop/history_windows/app_labels.h"
#include "hub/dictation/history/history_owner.h"
#include "hub/dictation/history_library/artwork_keys.h"

namespace zuvo::hub::dictation::history_library {

inline constexpr std::string_view kArtworkThreadName = "zuvo-history-app-artwork";

// One application whose artwork is to be published: its artwork key and the row's members that
// name the application (`exe`, `appName`, `website`).
struct ArtworkJob {
  std::string key;
  nlohmann::json app;
  friend bool operator==(const ArtworkJob&, const ArtworkJob&) = default;
};

// The work of the artwork thread. It gives back (`ArtworkKeys::release`) the keys it could not
// publish and ends soon after `stop` is requested.
using ArtworkBody =
    std::function<void(std::vector<ArtworkJob> jobs, std::string account, ArtworkKeys& keys, std::stop_token stop)>;

// What the pass uses of the rest of the hub. An empty member reads as "not there": no owed work
// to push, no device id, no artwork thread.
struct LibraryPassServices {
  // An account-checked lane request on the given account's store (mode `any_store`): the reply,
  // or the lane error with its code ("stale_session" when the store belongs to another account).
  std::function<base::Result<nlohmann::json>(std::string_view account, std::string_view lane, nlohmann::json request)>
      lane_request;
  std::function<void(history::HistoryOwner&)> push_library_deletes;
  std::function<void(history::HistoryOwner&)> push_library_edits;
  std::function<void(history::HistoryOwner&)> apply_account_retention;
  // This PC's device id in the account, as account sync keeps it.
  std::function<std::optional<std::string>(std::string_view account)> account_device_id;
  // COMPUTERNAME and the local IANA zone name; empty: read from this process's environment.
  std::function<std::optional<std::string>()> computer_name;
  std::function<std::optional<std::string>()> time_zone_name;
  // The process-wide history-write activity counter (with its last-change time): raised while a
  // publish command is in flight.
  std::function<void()> raise_history_write;
  std::function<void()> lower_history_write;
  // Drops the owner's cached library view, so that the next page reads the library again.
  std::function<void()> drop_library_view;
  ArtworkBody artwork_body;
  base::ThreadOptions artwork_thread_options;
};

class LibraryPass {
 public:
  explicit LibraryPass(LibraryPassServices services, ArtworkKeys& keys = process_artwork_keys());
  // Stops and joins the artwork threads still running.
  ~LibraryPass();
  LibraryPass(const LibraryPass&) = delete;
  LibraryPass& operator=(const LibraryPass&) = delete;

  void run(history::HistoryOwner& owner);
  // The descriptor for rows published under `account`, from the cache when it was made for that
  // very account; none without a usable device id.
  std::optional<desktop::history_windows::SourceDevice> source_device(std::string_view account);

 private:
  void start_artwork(std::vector<ArtworkJob> jobs, const std::string& account);

  LibraryPassServices services_;
  ArtworkKeys& keys_;
  std::optional<std::pair<std::string, desktop::history_windows::SourceDevice>> device_cache_;
  struct Running;
  std::vector<std::unique_ptr<Running>> artwork_threads_;
};

// The `HistoryContext::library_pass` hook over one shared pass.
std::function<void(history::HistoryOwner&)> make_library_pass(std::shared_ptr<LibraryPass> pass);

}  // namespace zuvo::hub::dictation::history_library
