#include "base/base64.h"

#include <sodium.h>

namespace zuvo::base {
namespace {

int variant_of(Base64Alphabet alphabet, bool padded) {
  if (alphabet == Base64Alphabet::url_safe) {
    return padded ? sodium_base64_VARIANT_URLSAFE : sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  }
  return padded ? sodium_base64_VARIANT_ORIGINAL : sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
}

// libsodium's decoder is strict when given no characters to ignore: it rejects the other
// alphabet, whitespace, non-zero trailing bits, and (for the padded variants) wrong padding.
template <class Out>
Result<Out> decode(std::string_view text, Base64Alphabet alphabet, Base64Padding padding) {
  bool padded = padding == Base64Padding::required;
  if (padding == Base64Padding::optional) padded = text.find('=') != std::string_view::npos;
  Out out(text.size() / 4 * 3 + 3, 0);
  std::size_t len = 0;
  const int rc = sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                                   text.size(), nullptr, &len, nullptr, variant_of(alphabet, padded));
  if (rc != 0) return fail("invalid_base64", "malformed base64 text");
  out.resize(len);
  return out;
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes, Base64Alphabet alphabet, bool pad) {
  const int variant = variant_of(alphabet, pad);
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  static const unsigned char empty = 0;
  sodium_bin2base64(out.data(), out.size(), bytes.empty() ? &empty : bytes.data(), bytes.size(), variant);
  out.resize(out.size() - 1);  // the encoder's terminating NUL
  return out;
}

std::string base64_encode(std::string_view bytes, Base64Alphabet alphabet, bool pad) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                       alphabet, pad);
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text, Base64Alphabet alphabet,
                                                Base64Padding padding) {
  return decode<std::vector<std::uint8_t>>(text, alphabet, padding);
}

Result<std::string> base64_decode_to_string(std::string_view text, Base64Alphabet alphabet,
                                            Base64Padding padding) {
  return decode<std::string>(text, alphabet, padding);
}

}  // namespace zuvo::base
