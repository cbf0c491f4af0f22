// Build-time tool: compresses the front end's files into brotli streams and
// writes them, with the content-security hashes of the page scripts, as a C++
// table.
//
//   embed_assets <out.cpp> <root> <file>...   (files relative to root)

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace {

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool compress(const std::string& input, std::string& out) {
  std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
  if (size == 0) size = input.size() + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             input.size(), reinterpret_cast<const uint8_t*>(input.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

// "'sha256-<base64>'": the form a content-security policy names a script by.
std::string script_hash_source(const std::string& script) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(script.data()), script.size(), digest);
  unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded)) + "'";
}

bool is_page_script(const std::string& rel) {
  return rel.starts_with("assets/") && rel.ends_with(".js");
}

std::string bytes_literal(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() * 5);
  char buf[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "0x%02x,", static_cast<unsigned char>(bytes[i]));
    out += buf;
    if (i % 24 == 23) out += '\n';
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: embed_assets <out.cpp> <root> <file>...\n");
    return 2;
  }
  const std::string out_path = argv[1];
  const std::string root = argv[2];

  std::ostringstream files, table, hashes;
  for (int i = 3; i < argc; ++i) {
    const std::string rel = argv[i];
    std::string content, stream;
    if (!read_file(root + "/" + rel, content)) {
      std::fprintf(stderr, "embed_assets: cannot read %s/%s\n", root.c_str(), rel.c_str());
      return 1;
    }
    if (!compress(content, stream)) {
      std::fprintf(stderr, "embed_assets: cannot compress %s\n", rel.c_str());
      return 1;
    }
    const int index = i - 3;
    files << "alignas(8) const unsigned char file_" << index << "[] = {\n"
          << bytes_literal(stream) << "};\n";
    table << "    {\"/" << rel << "\", {file_" << index << ", " << stream.size() << "}},\n";
    if (is_page_script(rel)) hashes << "    \"" << script_hash_source(content) << "\",\n";
  }

  std::ostringstream out;
  out << "// Generated from dist/ at build time.\n"
      << "#include \"dist/embedded_assets.h\"\n\n"
      << "namespace zuvo::dist {\nnamespace {\n\n"
      << files.str() << "\n"
      << "const EmbeddedAsset table[] = {\n" << table.str() << "};\n";
  const bool any_hash = !hashes.str().empty();
  if (any_hash) out << "const std::string_view hashes[] = {\n" << hashes.str() << "};\n";
  out << "\n}  // namespace\n\n"
      << "std::span<const EmbeddedAsset> embedded_assets() { return table; }\n"
      << "std::span<const std::string_view> page_script_hashes() { return "
      << (any_hash ? "hashes" : "{}") << "; }\n"
      << "std::span<const PageHashes> single_page_hashes() { return {}; }\n\n"
      << "}  // namespace zuvo::dist\n";

  // Rewrite only on change, so an unchanged front end rebuilds nothing.
  std::string old;
  if (read_file(out_path, old) && old == out.str()) return 0;
  std::ofstream f(out_path, std::ios::binary | std::ios::trunc);
  f << out.str();
  return f ? 0 : 1;
}
