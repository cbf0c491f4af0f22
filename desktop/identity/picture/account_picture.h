#pragma once
// The signed-in account's picture as the hub keeps it: a file named after the picture URL, and a
// data URL for the front end in place of the provider's URL. Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::desktop::identity {

// "account-picture-" + the first 16 lower-case hexadecimal characters of the URL's SHA-256 + ".img".
std::string picture_file_name(std::string_view picture_url);

// True for names picture_file_name can give (lower-case digits only); stale pictures are found by it.
bool is_picture_file_name(std::string_view file_name);

// "data:<type>;base64,<bytes>" for PNG, JPEG, GIF or WebP bytes of at most 524,288 bytes; nothing
// for other, empty or larger data.
std::optional<std::string> picture_data_url(std::string_view bytes);

}  // namespace zuvo::desktop::identity
