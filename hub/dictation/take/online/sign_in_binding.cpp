#include "hub/dictation/take/online/sign_in_binding.h"

#include <string_view>

namespace zuvo::hub::dictation::take::online {

std::string sign_in_binding_bytes(const SignInBinding& binding) {
  std::string out;
  out.push_back(binding.account_texts ? '\x01' : '\x00');
  out.append(reinterpret_cast<const char*>(binding.subject_hash.data()), binding.subject_hash.size());
  if (binding.account_texts) {
    for (std::string_view text : {std::string_view(binding.account_texts->first),
                                  std::string_view(binding.account_texts->second)}) {
      text = text.substr(0, 255);
      out.push_back(static_cast<char>(text.size()));
      out.append(text);
    }
  }
  for (int shift = 56; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((binding.account_epoch >> shift) & 0xff));
  }
  return out;
}

}  // namespace zuvo::hub::dictation::take::online
