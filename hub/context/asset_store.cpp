#include "hub/context/asset_store.h"

#include <memory>

#include <brotli/decode.h>

#include "dist/embedded_assets.h"

namespace zuvo::hub::context {

std::optional<std::string> decode_brotli(std::span<const unsigned char> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::string out;
  std::size_t available_in = stream.size();
  const uint8_t* next_in = stream.data();
  char chunk[16384];
  for (;;) {
    std::size_t available_out = sizeof chunk;
    auto* next_out = reinterpret_cast<uint8_t*>(chunk);
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(chunk, sizeof chunk - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the table entry is not what was stored.
        if (available_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream is cut short
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

AssetTables embedded_asset_tables() {
  return AssetTables{
      .files = dist::embedded_assets(),
      .page_script_hashes = dist::page_script_hashes(),
      .single_page_hashes = dist::single_page_hashes(),
  };
}

std::optional<std::string> EmbeddedAssetStore::read(std::string_view path) const {
  for (const auto& asset : tables_.files) {
    if (asset.path == path) return decode_brotli(asset.bytes);
  }
  return std::nullopt;
}

std::vector<StoredAsset> EmbeddedAssetStore::list() const {
  std::vector<StoredAsset> out;
  out.reserve(tables_.files.size());
  for (const auto& asset : tables_.files) out.push_back({asset.path, asset.bytes});
  return out;
}

std::vector<std::string_view> EmbeddedAssetStore::page_hashes(std::string_view path) const {
  std::vector<std::string_view> out(tables_.page_script_hashes.begin(),
                                    tables_.page_script_hashes.end());
  for (const auto& page : tables_.single_page_hashes) {
    if (page.path == path) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
  }
  return out;
}

}  // namespace zuvo::hub::context
