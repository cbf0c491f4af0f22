#include "desktop/dictation_socket/token_cell.h"

namespace zuvo::desktop::dictation_socket {

void TokenCell::set(base::SecretString token) {
  std::lock_guard lock(mu_);
  token_ = std::move(token);
}

void TokenCell::clear() {
  std::lock_guard lock(mu_);
  token_.reset();
}

bool TokenCell::has_token() const {
  std::lock_guard lock(mu_);
  return token_.has_value() && !token_->empty();
}

std::optional<base::SecretString> TokenCell::token() const {
  std::lock_guard lock(mu_);
  return token_;
}

}  // namespace zuvo::desktop::dictation_socket
