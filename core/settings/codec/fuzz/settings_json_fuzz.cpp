// Feeds arbitrary bytes to the settings JSON reader and the strict validator and
// checks what must hold between them and the writers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/settings/codec/json_reader.h"
#include "core/settings/codec/json_strict.h"
#include "core/settings/codec/json_writer.h"

namespace codec = zuvo::core::settings::codec;

namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "settings json fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto value = codec::read_settings_json(bytes);

  codec::StrictCursor cursor{bytes, 0, 0, 0};
  const auto strict = codec::check_json_strict(cursor, 0);
  require(cursor.open_member_bytes == 0 && cursor.open_member_count == 0,
          "strict counters not restored");
  if (strict) {
    require(cursor.position <= bytes.size(), "strict cursor past the end");
    const bool only_whitespace =
        bytes.find_first_not_of(" \t\r\n", cursor.position) == std::string_view::npos;
    // The strict grammar is the reader's with more refusals.
    if (only_whitespace && size <= codec::kSettingsDocumentMaxBytes) {
      require(value.has_value(), "strict accepts what the reader refuses");
    }
  }
  if (!value) return 0;

  // Whatever the reader accepts, both writers give text that reads back equal.
  const std::string compact = codec::write_settings_json_compact(*value);
  const auto again = codec::read_json_document(compact, compact.size());
  require(again.has_value() && *again == *value, "compact output does not read back");
  const std::string pretty = codec::write_settings_json_pretty(*value, true);
  const auto pretty_again = codec::read_json_document(pretty, pretty.size());
  require(pretty_again.has_value() && *pretty_again == *value, "pretty output does not read back");
  for (char c : pretty) require(static_cast<unsigned char>(c) < 0x80, "non-ASCII output");
  return 0;
}
