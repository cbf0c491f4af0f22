#pragma once
// The focused text field of the application in front, read as one state:
// where typed text and pastes land. Thread-safe.

#include <cstddef>
#include <optional>
#include <string>

#include "base/error.h"
#include "os/desktop/desktop_types.h"

namespace zuvo::os {

struct FieldState {
  WindowId window = kNoWindow;
  ElementId element = 0;
  ProcessId process_id = 0;
  std::u16string text{};
  std::size_t selection_start = 0;   // the caret, in UTF-16 units
  std::size_t selection_length = 0;  // UTF-16 units
  std::optional<Rect> caret{};
  Rect bounds{};
  bool editable = false;  // typed text would land (not read-only)
};

class FocusedField {
 public:
  virtual ~FocusedField() = default;

  // Fails with "no_focus" (no foreground window or no focused element),
  // "password_field" (its text is never given out) or "not_a_text_field".
  virtual base::Result<FieldState> read() = 0;
};

}  // namespace zuvo::os
