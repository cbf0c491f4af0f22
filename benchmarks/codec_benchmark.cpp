// Reading and writing a ~1 MB document of nested records with the record codec, beside
// nlohmann::json's parse and dump of the same bytes.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "base/codec/codec.h"

namespace {

namespace codec = zuvo::base::codec;
using codec::field;

struct Span {
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  double confidence = 0;
  static constexpr std::string_view record_name = "Span";
  static constexpr auto fields =
      std::tuple{field<&Span::start_ms>("start_ms"), field<&Span::end_ms>("end_ms"), field<&Span::confidence>("confidence")};
};

struct Segment {
  std::string id;
  std::string speaker;
  std::string text;
  std::uint64_t revision = 0;
  bool final = false;
  std::optional<std::string> note;
  std::vector<std::string> tags;
  std::vector<Span> words;
  static constexpr std::string_view record_name = "Segment";
  static constexpr auto fields = std::tuple{
      field<&Segment::id>("id"),          field<&Segment::speaker>("speaker"),
      field<&Segment::text>("text"),      field<&Segment::revision>("revision"),
      field<&Segment::final>("final"),    field<&Segment::note>("note", codec::defaulted),
      field<&Segment::tags>("tags"),      field<&Segment::words>("words")};
};

struct Document {
  std::string meeting_id;
  std::vector<Segment> segments;
  std::map<std::string, std::string> labels;
  static constexpr std::string_view record_name = "Document";
  static constexpr auto fields = std::tuple{field<&Document::meeting_id>("meeting_id"),
                                            field<&Document::segments>("segments"), field<&Document::labels>("labels")};
};

const std::string& document_text() {
  static const std::string text = [] {
    Document d;
    d.meeting_id = "0b6f5a52-5d53-4f0e-9a51-3f4b1d2c8e7a";
    for (int i = 0; d.segments.size() < 1900; ++i) {
      Segment s;
      s.id = "seg-" + std::to_string(i);
      s.speaker = i % 3 == 0 ? "Speaker \"A\"" : "Speaker B";
      s.text = "We agreed to ship the caf\xC3\xA9 build on Tuesday, then review\tnotes.";
      s.revision = 1000000u + static_cast<std::uint64_t>(i);
      s.final = i % 2 == 0;
      if (i % 4 == 0) s.note = "checked";
      s.tags = {"decision", "follow-up"};
      for (int w = 0; w < 5; ++w) s.words.push_back(Span{i * 1000 + w * 200, i * 1000 + w * 200 + 180, 0.875 + w * 0.01});
      d.segments.push_back(std::move(s));
      d.labels["label-" + std::to_string(i % 50)] = "value";
    }
    return codec::write_json(d);
  }();
  return text;
}

void BM_CodecReadRecords(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    auto d = codec::read_json_text<Document>(text);
    if (!d) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CodecReadRecords);

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    auto j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParse);

void BM_CodecWriteRecords(benchmark::State& state) {
  const std::string& text = document_text();
  auto d = *codec::read_json_text<Document>(text);
  for (auto _ : state) {
    auto out = codec::write_json(d);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CodecWriteRecords);

void BM_NlohmannDump(benchmark::State& state) {
  const std::string& text = document_text();
  auto j = nlohmann::json::parse(text);
  for (auto _ : state) {
    auto out = j.dump();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannDump);

void BM_CodecParseBody(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    auto b = codec::parse_body_value(text);
    benchmark::DoNotOptimize(b);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CodecParseBody);

}  // namespace
