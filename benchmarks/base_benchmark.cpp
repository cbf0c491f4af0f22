#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/base64.h"
#include "base/random.h"
#include "base/time.h"
#include "base/utf.h"
#include "base/uuid.h"

namespace {

using namespace zuvo::base;

void BM_Base64Encode(benchmark::State& state) {
  const auto bytes = random_bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(base64_encode(bytes));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64Encode)->Arg(32)->Arg(4096)->Arg(1 << 20);

void BM_Base64Decode(benchmark::State& state) {
  const std::string text = base64_encode(random_bytes(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(base64_decode(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64Decode)->Arg(32)->Arg(4096)->Arg(1 << 20);

void BM_UuidV4(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Uuid::v4());
}
BENCHMARK(BM_UuidV4);

void BM_UuidV7(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Uuid::v7());
}
BENCHMARK(BM_UuidV7)->Threads(1)->Threads(8);

void BM_UuidTextRoundTrip(benchmark::State& state) {
  const Uuid id = Uuid::v7();
  for (auto _ : state) benchmark::DoNotOptimize(Uuid::parse(id.to_string()));
}
BENCHMARK(BM_UuidTextRoundTrip);

void BM_Rfc3339RoundTrip(benchmark::State& state) {
  std::int64_t ms = 1'714'564'800'123;
  for (auto _ : state) benchmark::DoNotOptimize(parse_rfc3339(format_rfc3339_ms(ms++)));
}
BENCHMARK(BM_Rfc3339RoundTrip);

void BM_Utf8Validate(benchmark::State& state) {
  std::string text;
  while (text.size() < 64 * 1024) text += "Meeting notes \xE2\x80\x94 caf\xC3\xA9 \xF0\x9F\x8E\x99 ";
  for (auto _ : state) benchmark::DoNotOptimize(is_valid_utf8(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Utf8Validate);

}  // namespace
