#pragma once
// The delivery receipt registry: whoever started a take may wait for the outcome of its delivery.
// A receipt is given once per take, with a status word, the name of the application that got the
// text and the text. A posted take whose insertion check follows keeps its name and text here
// until the check settles it. At most four entries are kept (the newest takes). One lock guards
// the registry; listeners are called after it is released. Thread-safe.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "hub/dictation/take/links/take_id.h"

namespace zuvo::hub::dictation::take {

inline constexpr std::string_view kReceiptPosted = "posted";
inline constexpr std::string_view kReceiptFailed = "failed";
inline constexpr std::string_view kReceiptUncertain = "uncertain";
inline constexpr std::string_view kReceiptVerified = "verified";
inline constexpr std::size_t kMaxDeliveryReceipts = 4;

struct DeliveryReceipt {
  std::string status;
  std::string app;
  std::string text;
};

using ReceiptListener = std::function<void(const DeliveryReceipt&)>;

class DeliveryReceipts {
 public:
  // Registers the listener for `take` (replacing an earlier one), then keeps the four newest.
  void wait_for(TakeId take, ReceiptListener listener);
  // True when the take has an entry.
  bool waiting(TakeId take) const;
  // Takes the take's listener out and calls it with `receipt`, then keeps the four newest.
  // False when the take has no entry.
  bool fire(TakeId take, DeliveryReceipt receipt);
  // Keeps `app` and `text` in the take's entry (replacing earlier ones) without calling the
  // listener. False when the take has no entry.
  bool retain(TakeId take, std::string app, std::string text);
  // When the take's entry holds retained data: takes it out and calls the listener with `status`
  // and the retained name and text. False (entry unchanged) otherwise.
  bool fire_retained(TakeId take, std::string_view status);
  std::size_t size() const;

 private:
  struct Entry {
    ReceiptListener listener;
    std::optional<std::pair<std::string, std::string>> retained;  // application name, text
  };
  void trim_locked();

  mutable std::mutex mu_;  // guards entries_
  std::map<TakeId, Entry> entries_;
};

// The process-wide registry.
DeliveryReceipts& delivery_receipts();

}  // namespace zuvo::hub::dictation::take
