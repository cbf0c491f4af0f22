#pragma once
// The system clipboard: one shared set of (format, bytes) items, opened by one
// user at a time, with a sequence number that grows on every change and an
// owner that may offer formats by delayed rendering. Thread-safe.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zuvo::os {

using ClipboardFormat = std::uint32_t;
using ClipboardBytes = std::vector<std::uint8_t>;

// Standard format ids; names like "HTML Format" are registered at run time.
namespace clipboard_format {
inline constexpr ClipboardFormat kText = 1;
inline constexpr ClipboardFormat kBitmap = 2;
inline constexpr ClipboardFormat kDib = 8;
inline constexpr ClipboardFormat kUnicodeText = 13;  // UTF-16LE with a terminating zero unit
inline constexpr ClipboardFormat kHdrop = 15;         // a file drop list
inline constexpr ClipboardFormat kLocale = 16;
}  // namespace clipboard_format

// How a delayed-render owner hands over the data it was asked for.
class ClipboardRender {
 public:
  virtual ~ClipboardRender() = default;
  // Stores the data now (it counts as a change); false when the clipboard
  // changed hands since the format was offered.
  virtual bool put(ClipboardBytes bytes) = 0;
};

// The window that owns the clipboard after emptying it. Its calls run on the
// thread that caused them (a reader, or whoever empties the clipboard) and
// never under the clipboard's lock; they may call sequence_number().
class ClipboardOwner {
 public:
  virtual ~ClipboardOwner() = default;
  // A reader asked for a format this owner offered by delayed rendering.
  virtual void render_format(ClipboardFormat format, ClipboardRender& render) = 0;
  // The clipboard was emptied: this owner's content is gone.
  virtual void clipboard_destroyed() = 0;
};

// An opened clipboard; closed by close() or on destruction. Use it on one thread.
class ClipboardSession {
 public:
  virtual ~ClipboardSession() = default;
  // Formats present, in the order they were put.
  virtual std::vector<ClipboardFormat> formats() = 0;
  // A format's bytes, rendering a delayed one first; "format_unavailable" or "not_rendered".
  virtual base::Result<ClipboardBytes> get(ClipboardFormat format) = 0;
  // Removes everything; the session's owner (none for an owner-less session) becomes the owner.
  virtual base::Status empty() = 0;
  // Puts a format (replacing it when present).
  virtual base::Status set(ClipboardFormat format, ClipboardBytes bytes) = 0;
  // Offers a format whose data the owner renders on the first read; "no_owner" without one.
  virtual base::Status set_delayed(ClipboardFormat format) = 0;
  virtual void close() = 0;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Grows by at least one on every change (empty, set, render).
  virtual std::uint32_t sequence_number() = 0;
  // The same id for the same name (ASCII case ignored); 0 for an empty name.
  virtual ClipboardFormat register_format(std::string_view name) = 0;
  // Opens the clipboard for this owner (may be null); "clipboard_busy" while
  // another session holds it.
  virtual base::Result<std::unique_ptr<ClipboardSession>> open(std::shared_ptr<ClipboardOwner> owner) = 0;
  // Whether this owner owns the clipboard now (null asks whether nobody does).
  virtual bool owned_by(const ClipboardOwner* owner) = 0;
};

// CF_UNICODETEXT bytes for a text, and back (up to the first zero unit).
ClipboardBytes unicode_text_bytes(std::u16string_view text);
std::u16string text_from_unicode_bytes(const ClipboardBytes& bytes);

}  // namespace zuvo::os
