#include "hub/context/asset_store.h"

#include <string>
#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "dist/embedded_assets.h"

namespace zuvo::hub::context {
namespace {

std::vector<unsigned char> brotli(std::string_view text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<unsigned char> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                    BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

std::string hash_source(std::string_view script) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(script.data()), script.size(), digest);
  unsigned char b64[64];
  EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<const char*>(b64)) + "'";
}

// A store over tables made here, with one good, one damaged and one cut stream.
class TableStore : public ::testing::Test {
 protected:
  TableStore() {
    const std::string big(100000, 'z');  // decodes to more than one output chunk
    page_ = brotli("<p>page</p>");
    big_ = brotli(big);
    damaged_ = page_;
    damaged_[damaged_.size() / 2] ^= 0x5a;
    damaged_.back() ^= 0xff;
    cut_ = big_;
    cut_.resize(cut_.size() / 2);
    trailing_ = page_;
    trailing_.push_back(0);
    files_ = {{"/index.html", page_}, {"/big.txt", big_}, {"/damaged", damaged_},
              {"/cut", cut_},         {"/trailing", trailing_}};
    page_only_ = {"'sha256-only-this-page'"};
    single_ = {{"/index.html", page_only_}};
  }
  EmbeddedAssetStore store() const {
    return EmbeddedAssetStore(AssetTables{files_, hashes_, single_});
  }

  std::vector<unsigned char> page_, big_, damaged_, cut_, trailing_;
  std::vector<dist::EmbeddedAsset> files_;
  std::vector<std::string_view> hashes_ = {"'sha256-a'", "'sha256-b'"};
  std::vector<std::string_view> page_only_;
  std::vector<dist::PageHashes> single_;
};

TEST_F(TableStore, ReadDecodesByExactPathAndNothingOtherwise) {
  const auto s = store();
  EXPECT_EQ(s.read("/index.html"), "<p>page</p>");
  EXPECT_EQ(s.read("/big.txt"), std::string(100000, 'z'));
  for (std::string_view path : {"/INDEX.HTML", "index.html", "/index.html ", "/", ""}) {
    EXPECT_EQ(s.read(path), std::nullopt) << path;
  }
}

TEST_F(TableStore, StreamsThatDoNotDecodeGiveNothing) {
  const auto s = store();
  EXPECT_EQ(s.read("/damaged"), std::nullopt);
  EXPECT_EQ(s.read("/cut"), std::nullopt);
  EXPECT_EQ(s.read("/trailing"), std::nullopt);
}

TEST_F(TableStore, ListGivesStoredStreamsInTableOrder) {
  const auto listed = store().list();
  ASSERT_EQ(listed.size(), files_.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].path, files_[i].path);
    EXPECT_EQ(listed[i].stream.data(), files_[i].bytes.data()) << "not copied, not decoded";
    EXPECT_EQ(listed[i].stream.size(), files_[i].bytes.size());
  }
}

TEST_F(TableStore, PageHashesAreTheSharedOnesThenThePagesOwn) {
  const auto s = store();
  EXPECT_EQ(s.page_hashes("/index.html"),
            (std::vector<std::string_view>{"'sha256-a'", "'sha256-b'", "'sha256-only-this-page'"}));
  EXPECT_EQ(s.page_hashes("/no-such-page"), (std::vector<std::string_view>{"'sha256-a'", "'sha256-b'"}));
}

TEST(EmbeddedFrontEnd, HoldsThePageAndTheEnglishTexts) {
  const EmbeddedAssetStore s;
  const auto page = s.read("/index.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("<!doctype html>"), std::string::npos);
  EXPECT_TRUE(s.read("/l10n/en.json"));
  EXPECT_EQ(s.read("/assets/"), std::nullopt);
  EXPECT_EQ(s.read("/INDEX.HTML"), std::nullopt);

  const auto listed = s.list();
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.front().path, "/index.html");
  for (const auto& file : listed) {
    EXPECT_TRUE(file.path.starts_with("/")) << file.path;
    EXPECT_EQ(decode_brotli(file.stream), s.read(file.path)) << file.path;
  }
}

TEST(EmbeddedFrontEnd, PageHashesNameEveryScriptInTableOrder) {
  const EmbeddedAssetStore s;
  std::vector<std::string> expected;
  for (const auto& file : s.list()) {
    if (file.path.starts_with("/assets/") && file.path.ends_with(".js")) {
      expected.push_back(hash_source(*s.read(file.path)));
    }
  }
  ASSERT_FALSE(expected.empty());
  for (std::string_view path : {"/index.html", "/not/in/the/table"}) {
    const auto hashes = s.page_hashes(path);
    ASSERT_EQ(hashes.size(), expected.size());
    for (std::size_t i = 0; i < hashes.size(); ++i) {
      EXPECT_EQ(hashes[i], expected[i]);
      EXPECT_EQ(hashes[i].size(), 53u);
    }
  }
}

}  // namespace
}  // namespace zuvo::hub::context
