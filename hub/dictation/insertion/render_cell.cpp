#include "hub/dictation/insertion/render_cell.h"

#include <utility>

namespace zuvo::hub::dictation::insertion {

void DelayedRenderCell::store_text(std::u16string text) {
  std::lock_guard lock(mutex_);
  content_ = CellContent{.text = std::move(text)};
}

std::optional<std::u16string> DelayedRenderCell::render_request(Instant now) {
  std::lock_guard lock(mutex_);
  if (!content_) return std::nullopt;
  if (content_->keys_sent_at && now >= *content_->keys_sent_at) content_->reads.push_back(now);
  content_->waiting = false;
  return content_->text;
}

std::optional<std::u16string> DelayedRenderCell::render_all() {
  std::lock_guard lock(mutex_);
  if (!content_ || !content_->waiting) return std::nullopt;
  content_->waiting = false;
  return content_->text;
}

std::optional<std::u16string> DelayedRenderCell::take_waiting_text() {
  std::lock_guard lock(mutex_);
  auto content = std::exchange(content_, std::nullopt);
  if (!content || !content->waiting) return std::nullopt;
  return std::move(content->text);
}

std::optional<CellContent> DelayedRenderCell::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(content_, std::nullopt);
}

bool DelayedRenderCell::rendered_with(std::uint32_t sequence) const {
  std::lock_guard lock(mutex_);
  return content_ && content_->rendered && content_->rendered_sequence == sequence;
}

void DelayedRenderCell::set_rendered(std::uint32_t sequence) {
  std::lock_guard lock(mutex_);
  if (!content_) return;
  content_->rendered = true;
  content_->rendered_sequence = sequence;
}

void DelayedRenderCell::set_keys_sent(Instant at) {
  std::lock_guard lock(mutex_);
  if (content_) content_->keys_sent_at = at;
}

void DelayedRenderCell::mark_destroyed() {
  std::lock_guard lock(mutex_);
  if (!content_) return;
  content_->waiting = false;
  content_->destroyed = true;
}

CellStatus DelayedRenderCell::status() const {
  std::lock_guard lock(mutex_);
  if (!content_) return {};
  return {true, content_->waiting, content_->destroyed, content_->reads.size()};
}

}  // namespace zuvo::hub::dictation::insertion
