#include "os/desktop/scripted_clipboard.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "base/utf.h"

namespace zuvo::os {

namespace {

struct Item {
  ClipboardFormat format = 0;
  std::optional<ClipboardBytes> bytes;  // none: offered by delayed rendering
};

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

struct ScriptedClipboard::State {
  std::mutex mutex;
  std::uint32_t sequence = 1;
  std::uint64_t generation = 0;  // one per emptying: tells a stale render apart
  std::vector<Item> items;
  std::shared_ptr<ClipboardOwner> owner;
  bool open = false;
  bool held = false;
  int failing_opens = 0;
  std::map<std::string, ClipboardFormat> names;
  ClipboardFormat next_format = 0xC000;
  std::vector<ClipboardChange> history;

  // Require mutex held.
  Item* find(ClipboardFormat format) {
    auto it = std::ranges::find(items, format, &Item::format);
    return it == items.end() ? nullptr : &*it;
  }
  void changed(ClipboardChange::Kind kind, ClipboardFormat format, const ClipboardBytes& bytes = {}) {
    ++sequence;
    if (sequence == 0) sequence = 1;  // zero reads as "no clipboard" to callers
    history.push_back({kind, sequence, format, bytes});
  }
};

namespace {

using State = ScriptedClipboard::State;

class Render final : public ClipboardRender {
 public:
  Render(std::shared_ptr<State> state, std::uint64_t generation, ClipboardFormat format)
      : state_(std::move(state)), generation_(generation), format_(format) {}

  bool put(ClipboardBytes bytes) override {
    std::lock_guard lock(state_->mutex);
    Item* item = state_->find(format_);
    if (state_->generation != generation_ || !item || item->bytes) return false;
    state_->changed(ClipboardChange::Kind::kRendered, format_, bytes);
    item->bytes = std::move(bytes);
    return true;
  }

 private:
  std::shared_ptr<State> state_;
  std::uint64_t generation_;
  ClipboardFormat format_;
};

class Session final : public ClipboardSession {
 public:
  Session(std::shared_ptr<State> state, std::shared_ptr<ClipboardOwner> owner)
      : state_(std::move(state)), owner_(std::move(owner)) {}
  ~Session() override { close(); }

  std::vector<ClipboardFormat> formats() override {
    std::lock_guard lock(state_->mutex);
    if (!open_) return {};
    std::vector<ClipboardFormat> out;
    for (const auto& item : state_->items) out.push_back(item.format);
    return out;
  }

  base::Result<ClipboardBytes> get(ClipboardFormat format) override {
    std::shared_ptr<ClipboardOwner> renderer;
    std::uint64_t generation = 0;
    {
      std::lock_guard lock(state_->mutex);
      if (!open_) return base::fail("clipboard_closed", "the clipboard session is closed");
      const Item* item = state_->find(format);
      if (!item) return base::fail("format_unavailable", "the clipboard holds no such format");
      if (item->bytes) return *item->bytes;
      renderer = state_->owner;
      generation = state_->generation;
    }
    if (renderer) {
      Render render(state_, generation, format);
      renderer->render_format(format, render);
    }
    std::lock_guard lock(state_->mutex);
    const Item* item = state_->find(format);
    if (!item || !item->bytes) return base::fail("not_rendered", "the owner did not render the format");
    return *item->bytes;
  }

  base::Status empty() override {
    std::shared_ptr<ClipboardOwner> previous;
    {
      std::lock_guard lock(state_->mutex);
      if (!open_) return base::fail("clipboard_closed", "the clipboard session is closed");
      previous = std::exchange(state_->owner, owner_);
      state_->items.clear();
      ++state_->generation;
      state_->changed(ClipboardChange::Kind::kEmpty, 0);
    }
    if (previous) previous->clipboard_destroyed();
    return base::ok();
  }

  base::Status set(ClipboardFormat format, ClipboardBytes bytes) override {
    std::lock_guard lock(state_->mutex);
    if (!open_) return base::fail("clipboard_closed", "the clipboard session is closed");
    if (format == 0) return base::fail("invalid_format", "format 0 is not a format");
    state_->changed(ClipboardChange::Kind::kSet, format, bytes);
    if (Item* item = state_->find(format)) {
      item->bytes = std::move(bytes);
    } else {
      state_->items.push_back({format, std::move(bytes)});
    }
    return base::ok();
  }

  base::Status set_delayed(ClipboardFormat format) override {
    std::lock_guard lock(state_->mutex);
    if (!open_) return base::fail("clipboard_closed", "the clipboard session is closed");
    if (format == 0) return base::fail("invalid_format", "format 0 is not a format");
    if (!owner_) return base::fail("no_owner", "delayed rendering needs an owner");
    if (state_->owner != owner_) return base::fail("not_owner", "empty the clipboard first");
    state_->changed(ClipboardChange::Kind::kSetDelayed, format);
    if (Item* item = state_->find(format)) {
      item->bytes.reset();
    } else {
      state_->items.push_back({format, std::nullopt});
    }
    return base::ok();
  }

  void close() override {
    std::lock_guard lock(state_->mutex);
    if (!open_) return;
    open_ = false;
    state_->open = false;
  }

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<ClipboardOwner> owner_;
  bool open_ = true;  // guarded by state_->mutex
};

}  // namespace

ScriptedClipboard::ScriptedClipboard() : state_(std::make_shared<State>()) {}
ScriptedClipboard::~ScriptedClipboard() = default;

std::uint32_t ScriptedClipboard::sequence_number() {
  std::lock_guard lock(state_->mutex);
  return state_->sequence;
}

ClipboardFormat ScriptedClipboard::register_format(std::string_view name) {
  if (name.empty()) return 0;
  std::lock_guard lock(state_->mutex);
  auto [it, added] = state_->names.try_emplace(lower_ascii(name), state_->next_format);
  if (added) ++state_->next_format;
  return it->second;
}

base::Result<std::unique_ptr<ClipboardSession>> ScriptedClipboard::open(std::shared_ptr<ClipboardOwner> owner) {
  std::lock_guard lock(state_->mutex);
  if (state_->failing_opens > 0) {
    --state_->failing_opens;
    return base::fail("clipboard_busy", "another program has the clipboard open");
  }
  if (state_->open || state_->held) return base::fail("clipboard_busy", "another program has the clipboard open");
  state_->open = true;
  return std::make_unique<Session>(state_, std::move(owner));
}

bool ScriptedClipboard::owned_by(const ClipboardOwner* owner) {
  std::lock_guard lock(state_->mutex);
  return state_->owner.get() == owner;
}

bool ScriptedClipboard::copy(std::vector<std::pair<ClipboardFormat, ClipboardBytes>> items) {
  auto session = open(nullptr);
  if (!session) return false;
  if (!(*session)->empty()) return false;
  for (auto& [format, bytes] : items) {
    if (!(*session)->set(format, std::move(bytes))) return false;
  }
  return true;
}

bool ScriptedClipboard::copy_text(const std::string& utf8) {
  return copy({{clipboard_format::kUnicodeText, unicode_text_bytes(base::utf8_to_utf16_lossy(utf8))}});
}

void ScriptedClipboard::hold(bool held) {
  std::lock_guard lock(state_->mutex);
  state_->held = held;
}

void ScriptedClipboard::fail_next_opens(int n) {
  std::lock_guard lock(state_->mutex);
  state_->failing_opens = n;
}

std::vector<ClipboardFormat> ScriptedClipboard::peek_formats() {
  std::lock_guard lock(state_->mutex);
  std::vector<ClipboardFormat> out;
  for (const auto& item : state_->items) out.push_back(item.format);
  return out;
}

std::optional<ClipboardBytes> ScriptedClipboard::peek(ClipboardFormat format) {
  std::lock_guard lock(state_->mutex);
  const Item* item = state_->find(format);
  if (!item) return std::nullopt;
  return item->bytes;
}

std::optional<std::u16string> ScriptedClipboard::read_text_as_app() {
  auto session = open(nullptr);
  if (!session) return std::nullopt;
  auto bytes = (*session)->get(clipboard_format::kUnicodeText);
  if (!bytes) return std::nullopt;
  return text_from_unicode_bytes(*bytes);
}

std::vector<ClipboardChange> ScriptedClipboard::history() {
  std::lock_guard lock(state_->mutex);
  return state_->history;
}

}  // namespace zuvo::os
