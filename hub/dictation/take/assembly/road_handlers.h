#pragma once
// The take thread's side of the assembled road: the step handlers with the take controller the
// step handling calls, and the delivery services they settle a take's outcome with.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/dictation_socket/dictation_runtime.h"
#include "desktop/dictation_socket/token_cell.h"
#include "desktop/my_words_windows/vocabulary.h"
#include "hub/dictation/take/runtime/take_thread.h"
#include "os/clock/clock.h"
#include "os/desktop/desktop.h"

namespace zuvo::hub::dictation::insertion {
class PasteService;
struct InsertionServices;
}

namespace zuvo::hub::dictation::take {
class ShortcutState;
}

namespace zuvo::hub::dictation::history {
class TakeHistoryLink;
}

namespace zuvo::hub::dictation::local_speech {
class LocalDictation;
}

namespace zuvo::hub::dictation::take::assembly {

// Delivery's services over the desktop and the paste service. Used on the take thread.
class RoadDelivery;

// What the take thread shares with the rest of the road; outlives the take thread.
struct RoadShared {
  std::shared_ptr<os::Clock> clock;
  std::shared_ptr<desktop::dictation_socket::DictationRuntime> realtime;
  std::shared_ptr<desktop::dictation_socket::TokenCell> token;
  std::string origin;
  std::string address;  // the realtime address of `origin`
  insertion::PasteService* paste = nullptr;
  RoadDelivery* delivery = nullptr;
  std::shared_ptr<ShortcutState> shortcut;  // where a take not sent is told
  // The final text's rewrite before it is typed: the "apply" request's rules, then the spacing
  // against the text before the caret. None: typed as the service gave it.
  insertion::InsertionServices* insertion = nullptr;
  nlohmann::json dictation_rules = nlohmann::json::object();
  // Decodes on this PC a take whose line could not be made. None: such a take ends unsent.
  std::shared_ptr<local_speech::LocalDictation> local;
  // The signed-in account's compiled word list, read at each take's start. None: no words.
  std::function<std::shared_ptr<const desktop::my_words_windows::AccountWords>()> account_words;
};

struct RoadDeliveryDeleter {
  void operator()(RoadDelivery* delivery) const;
};

// `signed_in` none: the hub's sign-in. `history` none: takes are not kept in History.
std::unique_ptr<RoadDelivery, RoadDeliveryDeleter> make_road_delivery(
    os::Desktop desktop, os::Clock& clock, insertion::PasteService& paste,
    std::function<std::optional<std::string>()> signed_in, std::shared_ptr<history::TakeHistoryLink> history);

// The handlers for one take thread; built on that thread.
std::unique_ptr<TakeStepHandlers> make_road_handlers(RoadShared& shared, const TakeSender& sender);

// "wss://host/v1/realtime" for an https origin, else empty.
std::string realtime_address_of(const std::string& origin);

}  // namespace zuvo::hub::dictation::take::assembly
