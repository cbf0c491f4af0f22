#include "stt-core/manager/manifest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zuvo::stt_core::manager {
namespace {

using Json = nlohmann::json;

TEST(InstallMarkerText, ExactBytesAndRoundTrip) {
  const InstallMarker marker{"whisper-small", "win\"dows\x01", {{"model.bin", std::string(64, 'a')}}, 1700000000};
  const std::string text = write_install_marker_text(marker);
  EXPECT_EQ(text,
            "{\n"
            "  \"modelId\": \"whisper-small\",\n"
            "  \"platform\": \"win\\\"dows\\u0001\",\n"
            "  \"files\": [\n"
            "    {\n"
            "      \"name\": \"model.bin\",\n"
            "      \"sha256\": \"" + std::string(64, 'a') + "\"\n"
            "    }\n"
            "  ],\n"
            "  \"installedAtUnix\": 1700000000\n"
            "}");
  auto back = read_install_marker_text(text);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, marker);

  const InstallMarker empty{"m", "linux", {}, 0};
  EXPECT_EQ(write_install_marker_text(empty),
            "{\n  \"modelId\": \"m\",\n  \"platform\": \"linux\",\n  \"files\": [],\n  \"installedAtUnix\": 0\n}");
}

TEST(InstallMarkerText, Refusals) {
  struct Case {
    const char* text;
    const char* starts;
  } cases[] = {
      {R"({"modelId":"m","platform":"p","files":[],"installedAtUnix":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"modelId":"m","platform":"p","files":[],"installedAtUnix":1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"modelId":"m","platform":"p","files":[{"name":"a","sha256":null}],"installedAtUnix":1})",
       "invalid type: null, expected a string"},
      {R"({"modelId":"m","platform":"p","files":[]})", "missing field `installedAtUnix`"},
      {R"(["m","p",[]])", "invalid length 3, expected struct InstallMarker with 4 elements"},
      {R"("m")", "invalid type: string \"m\", expected struct InstallMarker"},
  };
  for (const auto& c : cases) {
    auto read = read_install_marker_text(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_TRUE(read.error().starts_with(c.starts)) << read.error();
  }
  auto syntax = read_install_marker_text("{\n  \"modelId\": ");
  ASSERT_FALSE(syntax.has_value());
  EXPECT_NE(syntax.error().find(" at line 2 column "), std::string::npos) << syntax.error();
}

TEST(MirrorManifestValue, ReadsBothFormsAndDropsComments) {
  const auto value = Json::parse(R"({
    "$comment": "top",
    "entries": [
      ["whisper-small", "windows", null, [["https://h/m.bin"]]],
      {"modelId": "m2", "platform": "linux", "engineId": null, "extra": [1],
       "files": [{"url": "https://h/a.tar.gz", "sha256": null, "extract": true, "dest": "a"}]}
    ],
    "auxiliary": {"$comment": "x", "$": 1, "vad": {"url": "https://h/v/vad.onnx", "extract": false}}
  })");
  auto manifest = read_mirror_manifest(value);
  ASSERT_TRUE(manifest.has_value()) << manifest.error();
  ASSERT_EQ(manifest->entries.size(), 2u);
  const auto& first = manifest->entries[0];
  EXPECT_EQ(first.model_id, "whisper-small");
  EXPECT_FALSE(first.engine_id.has_value());
  ASSERT_EQ(first.files.size(), 1u);
  EXPECT_EQ(first.files[0].url, "https://h/m.bin");
  EXPECT_FALSE(first.files[0].sha256 || first.files[0].dest || first.files[0].extract);
  EXPECT_TRUE(manifest->entries[1].files[0].extract);
  EXPECT_EQ(manifest->entries[1].files[0].dest, "a");
  ASSERT_EQ(manifest->auxiliary.size(), 1u);
  EXPECT_EQ(manifest->auxiliary.at("vad").url, "https://h/v/vad.onnx");
}

TEST(MirrorManifestValue, ErrorTexts) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"entries":[["m","p"]]})", "invalid length 3, expected struct ManifestEntry with 5 elements"},
      {R"({"entries":[["m","p",null]]})", "invalid length 3, expected struct ManifestEntry with 5 elements"},
      {R"({"entries":[["m","p",[]]]})", "invalid type: sequence, expected a string"},
      {R"({"entries":[],"auxiliary":{"a":{"sha256":null}}})", "missing field `url`"},
      {R"({"entries":[],"auxiliary":{"":1}})", "invalid type: integer `1`, expected struct AuxEntry"},
      {R"({"entries":[],"auxiliary":[]})", "invalid type: sequence, expected a map"},
      {R"({"entries":[{"modelId":"m","platform":"p","files":[{"url":"u","extract":null}]}]})",
       "invalid type: null, expected a boolean"},
      {R"([[],{},1])", "invalid length 3, expected fewer elements in array"},
      {R"("{}")", "invalid type: string \"{}\", expected struct MirrorManifest"},
  };
  for (const auto& c : cases) {
    auto read = read_mirror_manifest(Json::parse(c.json));
    ASSERT_FALSE(read.has_value()) << c.json;
    EXPECT_EQ(read.error(), c.error) << c.json;
  }
}

}  // namespace
}  // namespace zuvo::stt_core::manager
