#include "hub/dictation/insertion/clipboard_transaction.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace zuvo::hub::dictation::insertion {

std::string_view original_kind_name(OriginalKind kind) {
  switch (kind) {
    case OriginalKind::Backup: return "Backup";
    case OriginalKind::KnownEmpty: return "KnownEmpty";
    case OriginalKind::Concealed: return "Concealed";
    case OriginalKind::TemporaryPayload: return "TemporaryPayload";
    case OriginalKind::Unavailable: return "Unavailable";
  }
  return "Unavailable";
}

// The hidden owner window's clipboard messages. Called on the reading
// application's thread; a fault never unwinds into the clipboard.
class PasteClipboard::Owner final : public os::ClipboardOwner {
 public:
  Owner(os::Clipboard& clipboard, std::shared_ptr<DelayedRenderCell> cell)
      : clipboard_(clipboard), cell_(std::move(cell)) {}

  void render_format(os::ClipboardFormat format, os::ClipboardRender& render) override {
    try {
      auto text = cell_->render_request();
      if (format == os::clipboard_format::kUnicodeText && text) {
        if (render.put(os::unicode_text_bytes(*text))) cell_->set_rendered(clipboard_.sequence_number());
      }
    } catch (...) {
    }
  }

  void clipboard_destroyed() override {
    try {
      cell_->mark_destroyed();
    } catch (...) {
    }
  }

 private:
  os::Clipboard& clipboard_;
  std::shared_ptr<DelayedRenderCell> cell_;
};

namespace {

os::ClipboardBytes u32_bytes(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

bool put_bytes(os::ClipboardSession& session, os::ClipboardFormat format, os::ClipboardBytes bytes) {
  if (bytes.empty()) bytes.push_back(0);  // a block is at least one byte long
  return session.set(format, std::move(bytes)).has_value();
}

bool contains(const std::vector<os::ClipboardFormat>& list, os::ClipboardFormat format) {
  return format != 0 && std::ranges::find(list, format) != list.end();
}

}  // namespace

PasteClipboard::PasteClipboard(os::Clipboard& clipboard, bool with_owner)
    : clipboard_(clipboard), cell_(std::make_shared<DelayedRenderCell>()) {
  if (with_owner) owner_ = std::make_shared<Owner>(clipboard_, cell_);
}

std::unique_ptr<os::ClipboardSession> PasteClipboard::open_with_retries() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    if (auto session = clipboard_.open(owner_)) return std::move(*session);
  }
  return nullptr;
}

bool PasteClipboard::owner_still_owns_clipboard() { return !owner_ || clipboard_.owned_by(owner_.get()); }

bool PasteClipboard::unchanged_since(std::uint32_t kept) {
  const std::uint32_t now = clipboard_.sequence_number();
  return now == kept || cell_->rendered_with(now);
}

bool PasteClipboard::write_marker_formats(os::ClipboardSession& session) {
  bool result = false;
  const std::pair<std::string_view, std::uint32_t> markers[] = {
      {kTransactionMarker, 1}, {kExcludeFromMonitors, 1}, {kCanIncludeInHistory, 0}, {kCanUploadToCloud, 0}};
  for (const auto& [name, value] : markers) {
    const os::ClipboardFormat format = clipboard_.register_format(name);
    if (format == 0) continue;
    result = put_bytes(session, format, u32_bytes(value));
  }
  return result;
}

SavedOriginal PasteClipboard::classify_and_save(os::ClipboardSession& session) {
  const os::ClipboardFormat transaction = clipboard_.register_format(kTransactionMarker);
  const os::ClipboardFormat exclude = clipboard_.register_format(kExcludeFromMonitors);
  const std::vector<os::ClipboardFormat> formats = session.formats();
  if (contains(formats, transaction)) return {OriginalKind::TemporaryPayload, {}};
  if (contains(formats, exclude)) return {OriginalKind::Concealed, {}};
  if (formats.empty()) return {OriginalKind::KnownEmpty, {}};

  std::vector<os::ClipboardFormat> wanted = {os::clipboard_format::kUnicodeText, os::clipboard_format::kHdrop};
  for (std::string_view name : {"HTML Format", "Rich Text Format", "Shell IDList Array", "Preferred DropEffect"}) {
    if (const auto format = clipboard_.register_format(name)) wanted.push_back(format);
  }
  // The locale only matters beside the 8-bit text it describes.
  if (!contains(formats, os::clipboard_format::kUnicodeText)) wanted.push_back(os::clipboard_format::kLocale);

  SavedOriginal saved;
  std::uint64_t total = 0;
  for (const os::ClipboardFormat format : formats) {
    if (!contains(wanted, format)) continue;
    auto bytes = session.get(format);
    if (!bytes || bytes->empty()) continue;
    if (total + bytes->size() > kBackupLimitBytes) continue;
    total += bytes->size();
    saved.items.emplace_back(format, std::move(*bytes));
  }
  saved.kind = saved.items.empty() ? OriginalKind::Unavailable : OriginalKind::Backup;
  return saved;
}

base::Result<bool> PasteClipboard::put_text(os::ClipboardSession& session, std::u16string_view text) {
  cell_->take();
  if (!session.empty()) {
    session.close();
    return base::fail("clipboard_put_failed", "the clipboard could not be emptied");
  }
  if (owner_ && session.set_delayed(os::clipboard_format::kUnicodeText)) {
    cell_->store_text(std::u16string(text));
    write_marker_formats(session);
    session.close();
    return true;
  }
  if (!put_bytes(session, os::clipboard_format::kUnicodeText, os::unicode_text_bytes(text))) {
    session.close();
    return base::fail("clipboard_put_failed", "the text was refused");
  }
  write_marker_formats(session);
  session.close();
  return false;
}

void PasteClipboard::restore_backup(os::ClipboardSession& session, const SavedClipboard& saved) {
  (void)session.empty();
  for (const auto& [format, bytes] : saved) put_bytes(session, format, bytes);
  // Not marked as a temporary payload: this is the user's own content again.
  for (std::string_view name : {kCanIncludeInHistory, kCanUploadToCloud}) {
    if (const auto format = clipboard_.register_format(name)) put_bytes(session, format, u32_bytes(0));
  }
}

bool PasteClipboard::put_kept_copy(os::ClipboardSession& session, std::u16string_view text) {
  (void)session.empty();
  if (!put_bytes(session, os::clipboard_format::kUnicodeText, os::unicode_text_bytes(text))) return false;
  write_marker_formats(session);
  return true;
}

void PasteClipboard::materialise_kept_text() {
  auto text = cell_->take_waiting_text();
  if (!owner_ || !text) return;
  auto session = open_with_retries();
  if (!session) return;
  if (owner_still_owns_clipboard()) put_bytes(*session, os::clipboard_format::kUnicodeText, os::unicode_text_bytes(*text));
  session->close();
}

}  // namespace zuvo::hub::dictation::insertion
