#pragma once
// The scripted clipboard: the Clipboard interface over state in memory, with
// script calls for another program copying, holding the clipboard open, and
// the history of every change for tests. One lock guards the state; owner
// calls are made after it is released.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/desktop/clipboard.h"

namespace zuvo::os {

struct ClipboardChange {
  enum class Kind { kEmpty, kSet, kSetDelayed, kRendered };
  Kind kind = Kind::kEmpty;
  std::uint32_t sequence = 0;  // the number after this change
  ClipboardFormat format = 0;
  ClipboardBytes bytes{};
};

class ScriptedClipboard final : public Clipboard {
 public:
  ScriptedClipboard();
  ~ScriptedClipboard() override;

  std::uint32_t sequence_number() override;
  ClipboardFormat register_format(std::string_view name) override;
  base::Result<std::unique_ptr<ClipboardSession>> open(std::shared_ptr<ClipboardOwner> owner) override;
  bool owned_by(const ClipboardOwner* owner) override;

  // --- script side
  // Another program copies these items (emptying first); false while the clipboard is open.
  bool copy(std::vector<std::pair<ClipboardFormat, ClipboardBytes>> items);
  bool copy_text(const std::string& utf8);
  // Another program keeps the clipboard open until released.
  void hold(bool held);
  // The next n opens fail as if another program had it open for a moment.
  void fail_next_opens(int n);
  // What is there, without rendering delayed formats (they answer none).
  std::vector<ClipboardFormat> peek_formats();
  std::optional<ClipboardBytes> peek(ClipboardFormat format);
  // An application pasting: opens, reads the text (rendering it when
  // delayed) and closes; none when busy or there is no text.
  std::optional<std::u16string> read_text_as_app();
  std::vector<ClipboardChange> history();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace zuvo::os
