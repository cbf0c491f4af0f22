#include "stt-core/engine/pocketsphinx_recognizer.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <system_error>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include "base/utf.h"

namespace zuvo::stt_core::engine {
namespace {

namespace fs = std::filesystem;

std::string primary_subtag(std::string_view tag) {
  const auto end = tag.find_first_of("-_");
  return base::ascii_lower(tag.substr(0, end));
}

// Fillers and sentence marks ("<s>", "<sil>", "[NOISE]") are not words of the transcript.
bool is_filler(std::string_view word) {
  return word.empty() || word.front() == '<' || word.front() == '[' || word.starts_with("++");
}

// "the(2)" names the second pronunciation of "the".
std::string_view bare_word(std::string_view word) {
  if (word.ends_with(')')) {
    if (const auto open = word.rfind('('); open != std::string_view::npos && open > 0) {
      return word.substr(0, open);
    }
  }
  return word;
}

class PocketSphinxRecognizer final : public Recognizer {
 public:
  PocketSphinxRecognizer(cmd_ln_t* config, ps_decoder_t* decoder, std::string language)
      : config_(config), decoder_(decoder), language_(std::move(language)) {}
  ~PocketSphinxRecognizer() override {
    ps_free(decoder_);
    cmd_ln_free_r(config_);
  }
  PocketSphinxRecognizer(const PocketSphinxRecognizer&) = delete;
  PocketSphinxRecognizer& operator=(const PocketSphinxRecognizer&) = delete;

  RecognizerReport report() const override { return {"pocketsphinx", "cpu", 1, false}; }

  std::expected<Recognition, SttError> recognise(std::span<const std::int16_t> samples,
                                                 const TranscribeRequest& request) override {
    if (auto refused = check_language(request)) return std::unexpected(std::move(*refused));
    std::lock_guard lock(mu_);
    if (ps_start_utt(decoder_) < 0) return backend_failure("the utterance did not start");
    // A whole buffer in one call lets PocketSphinx normalise over the utterance, which
    // recognises far better than its live normalisation; very long buffers go in parts.
    constexpr std::size_t kPart = std::size_t{1} << 22;
    const int whole = samples.size() <= kPart ? TRUE : FALSE;
    for (std::size_t at = 0; at < samples.size(); at += kPart) {
      const auto n = std::min(kPart, samples.size() - at);
      if (ps_process_raw(decoder_, samples.data() + at, n, FALSE, whole) < 0) {
        ps_end_utt(decoder_);
        return backend_failure("the audio was refused");
      }
    }
    if (ps_end_utt(decoder_) < 0) return backend_failure("the utterance did not end");

    Recognition out;
    out.detected_language = language_;
    out.output_language = language_;
    const auto frame_rate = std::max(1, static_cast<int>(cmd_ln_int32_r(config_, "-frate")));
    std::vector<TranscriptSegment> words;
    for (ps_seg_t* seg = ps_seg_iter(decoder_); seg != nullptr; seg = ps_seg_next(seg)) {
      const char* raw = ps_seg_word(seg);
      if (raw == nullptr || is_filler(raw)) continue;
      int start = 0;
      int end = 0;  // inclusive
      ps_seg_frames(seg, &start, &end);
      words.push_back({std::string(bare_word(raw)), static_cast<double>(start) / frame_rate,
                       static_cast<double>(end + 1) / frame_rate, std::nullopt});
    }
    for (const auto& w : words) out.text += (out.text.empty() ? "" : " ") + w.text;
    if (request.want_word_timestamps) {
      out.segments = words;
    } else if (!words.empty()) {
      out.segments.push_back({out.text, words.front().start_sec, words.back().end_sec,
                              std::nullopt});
    }
    if (!words.empty()) {
      const double posterior = logmath_exp(ps_get_logmath(decoder_), ps_get_prob(decoder_));
      out.confidence = std::clamp(posterior, 0.0, 1.0);
    }
    return out;
  }

 private:
  static std::unexpected<SttError> backend_failure(std::string detail) {
    return std::unexpected(SttError::engine(
        TranscribeCppError{TranscribeCppError::BackendFailure{"pocketsphinx", std::move(detail)}}));
  }

  std::optional<SttError> check_language(const TranscribeRequest& request) const {
    const auto refuse = [&](std::optional<std::string> code) {
      return SttError::engine(TranscribeCppError{TranscribeCppError::UnsupportedLanguage{
          std::move(code), "this model recognises " + language_ + " only"}});
    };
    if (const auto* exact = std::get_if<LanguageHint::Exact>(&request.language.value)) {
      if (primary_subtag(exact->code) != language_) return refuse(exact->code);
    } else if (const auto* one_of = std::get_if<LanguageHint::OneOf>(&request.language.value)) {
      const bool any = std::any_of(one_of->codes.begin(), one_of->codes.end(),
                                   [&](const auto& c) { return primary_subtag(c) == language_; });
      if (!any) return refuse(one_of->codes.empty() ? std::nullopt
                                                    : std::optional(one_of->codes.front()));
    }
    if (request.translate_to_english && language_ != "en") {
      return SttError{SttError::TranslationUnsupported{}};
    }
    return std::nullopt;
  }

  std::mutex mu_;
  cmd_ln_t* config_;
  ps_decoder_t* decoder_;
  std::string language_;
};

}  // namespace

std::optional<PocketSphinxFiles> find_pocketsphinx_files(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> candidates;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && fs::is_regular_file(it->path() / "mdef", ec)) {
      candidates.push_back(it->path());
    }
  }
  std::sort(candidates.begin(), candidates.end());
  for (const auto& acoustic : candidates) {
    const auto tag = acoustic.filename().string();
    PocketSphinxFiles files{acoustic, folder / (tag + ".lm.bin"), folder / (tag + ".dict"), tag};
    if (fs::is_regular_file(files.language_model, ec) && fs::is_regular_file(files.dictionary, ec)) {
      return files;
    }
  }
  return std::nullopt;
}

std::expected<std::unique_ptr<Recognizer>, SttError> open_pocketsphinx_recognizer(
    const PocketSphinxFiles& files) {
  // PocketSphinx logs to stderr by default; the library stays quiet.
  static std::once_flag quiet;
  std::call_once(quiet, [] { err_set_logfp(nullptr); });
  const auto failed = [&](std::string detail) {
    return std::unexpected(SttError::engine(
        TranscribeCppError{TranscribeCppError::BackendsFailed{std::move(detail)}}));
  };
  cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", files.acoustic.c_str(), "-lm",
                                 files.language_model.c_str(), "-dict", files.dictionary.c_str(),
                                 nullptr);
  if (config == nullptr) return failed("pocketsphinx refused its configuration");
  ps_decoder_t* decoder = ps_init(config);
  if (decoder == nullptr) {
    cmd_ln_free_r(config);
    return failed("pocketsphinx could not load the model " + files.language_tag);
  }
  return std::make_unique<PocketSphinxRecognizer>(config, decoder,
                                                  primary_subtag(files.language_tag));
}

}  // namespace zuvo::stt_core::engine
