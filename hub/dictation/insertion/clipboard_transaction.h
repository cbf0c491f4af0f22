#pragma once
// How the paste thread borrows the user's clipboard: save what the user had,
// put the dictated text marked as a temporary payload and offered by delayed
// rendering (so the moment the application reads it is seen), and later put
// the user's content back or leave the text as a kept copy. Everything but the
// owner's render and destroy calls runs on the paste thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "hub/dictation/insertion/landing_watch.h"
#include "hub/dictation/insertion/paste_field.h"
#include "hub/dictation/insertion/render_cell.h"
#include "hub/dictation/insertion/restore_policy.h"
#include "os/desktop/clipboard.h"

namespace zuvo::hub::dictation::insertion {

enum class OriginalKind : std::uint8_t { Backup = 0, KnownEmpty = 1, Concealed = 2, TemporaryPayload = 3, Unavailable = 4 };
std::string_view original_kind_name(OriginalKind kind);

inline constexpr std::string_view kTransactionMarker = "Zuvo.Dictation.Transaction";
inline constexpr std::string_view kExcludeFromMonitors = "ExcludeClipboardContentFromMonitorProcessing";
inline constexpr std::string_view kCanIncludeInHistory = "CanIncludeInClipboardHistory";
inline constexpr std::string_view kCanUploadToCloud = "CanUploadToCloudClipboard";
inline constexpr std::uint64_t kBackupLimitBytes = 268'435'456;

// The user's clipboard content, in the clipboard's own order.
using SavedClipboard = std::vector<std::pair<os::ClipboardFormat, os::ClipboardBytes>>;

struct SavedOriginal {
  OriginalKind kind = OriginalKind::Unavailable;
  SavedClipboard items{};
};

// The paste thread's side of the clipboard: its owner (the system's hidden
// owner window) and the delayed-render cell.
class PasteClipboard {
 public:
  // Without an owner the text is written at once and no read can be seen.
  PasteClipboard(os::Clipboard& clipboard, bool with_owner = true);

  os::Clipboard& clipboard() { return clipboard_; }
  DelayedRenderCell& cell() { return *cell_; }
  bool has_owner() const { return owner_ != nullptr; }

  // Up to 10 attempts, 15 ms apart; null when another program keeps it open.
  std::unique_ptr<os::ClipboardSession> open_with_retries();
  // True without an owner.
  bool owner_still_owns_clipboard();
  // The sequence number still equals `kept`, or the change is the owner's own render.
  bool unchanged_since(std::uint32_t kept);

  // On an opened clipboard: which kind of content the user has, saving what
  // can be restored (text, file drop, HTML, RTF, shell items; 256 MiB at most).
  SavedOriginal classify_and_save(os::ClipboardSession& session);
  // Empties the clipboard and puts the text marked, by delayed rendering when
  // there is an owner; closes the session. Answers whether it was delayed;
  // fails with the reason "the clipboard could not be emptied" or "the text was refused".
  base::Result<bool> put_text(os::ClipboardSession& session, std::u16string_view text);
  bool write_marker_formats(os::ClipboardSession& session);
  // Puts the user's content back, kept out of clipboard history and cloud.
  void restore_backup(os::ClipboardSession& session, const SavedClipboard& saved);
  // Leaves the dictated text on the clipboard, marked; true when written.
  bool put_kept_copy(os::ClipboardSession& session, std::u16string_view text);
  // With no transaction open: a delayed text never read stays readable
  // without the owner.
  void materialise_kept_text();

 private:
  class Owner;
  os::Clipboard& clipboard_;
  std::shared_ptr<DelayedRenderCell> cell_{};
  std::shared_ptr<Owner> owner_{};
};

// The plan's landing callback: told the final landing once, as a delivery
// value and a copied byte.
struct LandingCallback {
  std::function<void(std::uint8_t delivery, std::uint8_t second)> call{};
  std::uint8_t delivery = 255;  // the plan's initial delivery byte
  std::uint8_t second = 0;
};

// One open clipboard transaction of the paste thread.
struct ClipboardTransaction {
  ClipboardRestoreAction last_action = ClipboardRestoreAction::none;
  std::uint8_t last_action_mode = 0;
  bool timer_pending = false;
  SavedClipboard backup{};
  OriginalKind original = OriginalKind::Unavailable;
  std::u16string plan_text{};
  Instant stored_at{};
  std::optional<LandingCallback> landing_callback{};  // none once called
  std::uint32_t opaque32 = 0;
  std::uint16_t opaque16 = 0;
  std::shared_ptr<LandingWatch> landing{};
  std::optional<FieldWatcher> field_watcher{};
  std::uint64_t take = 0;
  std::uint32_t sequence_after_put = 0;
};

}  // namespace zuvo::hub::dictation::insertion
