#include "desktop/dictation_socket/take_outbox.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "desktop/dictation_socket/wire_format.h"

namespace zuvo::desktop::dictation_socket {

struct TakeOutbox::Digest {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  Digest() {
    if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) std::abort();
  }
  ~Digest() { EVP_MD_CTX_free(ctx); }
  void update(std::string_view bytes) { EVP_DigestUpdate(ctx, bytes.data(), bytes.size()); }
  std::array<std::uint8_t, 32> peek() const {
    // Finishing a copy keeps the running digest open for later audio.
    std::array<std::uint8_t, 32> out{};
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    if (copy == nullptr || EVP_MD_CTX_copy_ex(copy, ctx) != 1) std::abort();
    unsigned int size = 0;
    EVP_DigestFinal_ex(copy, out.data(), &size);
    EVP_MD_CTX_free(copy);
    return out;
  }
};

TakeOutbox::TakeOutbox(std::string take_id) : take_id_(std::move(take_id)), digest_(std::make_unique<Digest>()) {}
TakeOutbox::~TakeOutbox() = default;

bool TakeOutbox::overflow_locked() {
  overflowed_ = true;
  items_.clear();
  waiting_audio_ = 0;
  return false;
}

bool TakeOutbox::queue_start(std::string text) {
  if (text.empty() || text.size() > kMaxStartBytes) return false;
  const auto message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return false;
  const auto type = message.find("type");
  const auto id = message.find("takeId");
  if (type == message.end() || *type != "start" || id == message.end() || !id->is_string() || *id != take_id_) {
    return false;
  }
  std::lock_guard lock(mu_);
  if (overflowed_ || started_ || items_.size() >= kMaxOutboxItems) return false;
  started_ = true;
  items_.push_back({FrameKind::start, std::move(text)});
  return true;
}

bool TakeOutbox::queue_audio(std::string_view bytes) {
  std::lock_guard lock(mu_);
  if (overflowed_ || !started_ || stopped_) return false;
  if (bytes.empty()) return true;
  if (bytes.size() > kMaxOutboxBytes || waiting_audio_ + bytes.size() > kMaxOutboxBytes) return overflow_locked();
  if (!items_.empty() && items_.back().kind == FrameKind::audio &&
      items_.back().data.size() + bytes.size() <= kMaxAudioFrameBytes) {
    items_.back().data.append(bytes);
  } else {
    // A piece larger than a frame is cut into frames of at most 32,768 bytes.
    const std::size_t needed = (bytes.size() + kMaxAudioFrameBytes - 1) / kMaxAudioFrameBytes;
    if (items_.size() + needed > kMaxOutboxItems) return overflow_locked();
    for (std::size_t at = 0; at < bytes.size(); at += kMaxAudioFrameBytes) {
      items_.push_back({FrameKind::audio, std::string(bytes.substr(at, kMaxAudioFrameBytes))});
    }
  }
  waiting_audio_ += bytes.size();
  return true;
}

bool TakeOutbox::queue_stop() {
  std::lock_guard lock(mu_);
  if (overflowed_ || !started_ || stopped_) return false;
  if (items_.size() >= kMaxOutboxItems) return overflow_locked();
  stopped_ = true;
  items_.push_back({FrameKind::stop, std::string(kStopMessage)});
  return true;
}

std::optional<OutboxFrame> TakeOutbox::next_frame() {
  std::lock_guard lock(mu_);
  if (items_.empty()) return std::nullopt;
  OutboxFrame& front = items_.front();
  if (front.kind == FrameKind::audio) {
    const std::uint64_t size = front.data.size();
    if (unacknowledged_ + size > kMaxOutboxBytes) return std::nullopt;
    waiting_audio_ -= size;
    unacknowledged_ += size;
    total_sent_ = total_sent_ > UINT64_MAX - size ? UINT64_MAX : total_sent_ + size;
    digest_->update(front.data);
  }
  OutboxFrame frame = std::move(front);
  items_.pop_front();
  return frame;
}

void TakeOutbox::acknowledge_audio(std::uint64_t bytes) {
  std::lock_guard lock(mu_);
  unacknowledged_ -= std::min(bytes, unacknowledged_);
}

bool TakeOutbox::overflowed() const {
  std::lock_guard lock(mu_);
  return overflowed_;
}
std::size_t TakeOutbox::waiting_items() const {
  std::lock_guard lock(mu_);
  return items_.size();
}
std::uint64_t TakeOutbox::waiting_audio_bytes() const {
  std::lock_guard lock(mu_);
  return waiting_audio_;
}
std::uint64_t TakeOutbox::unacknowledged_audio_bytes() const {
  std::lock_guard lock(mu_);
  return unacknowledged_;
}
std::uint64_t TakeOutbox::total_audio_sent() const {
  std::lock_guard lock(mu_);
  return total_sent_;
}
std::array<std::uint8_t, 32> TakeOutbox::audio_digest() const {
  std::lock_guard lock(mu_);
  return digest_->peek();
}

}  // namespace zuvo::desktop::dictation_socket
