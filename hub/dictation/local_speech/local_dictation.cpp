#include "hub/dictation/local_speech/local_dictation.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include <fmt/format.h>

namespace zuvo::hub::dictation::local_speech {
namespace {

using Json = nlohmann::json;

struct Job {
  std::vector<std::int16_t> samples;
  std::string language;
  LocalWordsDone done;
};

}  // namespace

struct LocalDictation::State {
  explicit State(LocalDictationOptions o) : options(std::move(o)) {}
  const LocalDictationOptions options;
  std::mutex mu;  // guards jobs
  std::condition_variable_any wake;
  std::deque<Job> jobs;
  // The thread's own.
  std::unique_ptr<SttWorker> worker;
  bool loaded = false;
};

namespace {

base::Error engine_failure(const SttError& error) {
  if (error.kind == "NoSpeechDetected") return base::Error{std::string(kNoSpeech), error.message};
  return base::Error{"local_speech_failed", fmt::format("{}: {}", error.kind, error.message)};
}

// The worker, started and with the model loaded.
base::Status ready_worker(LocalDictation::State& s) {
  if (!s.worker) {
    auto spawned = stt_worker_spawn(s.options.worker);
    if (!spawned) return std::unexpected(spawned.error());
    s.worker = std::move(*spawned);
    s.loaded = false;
  }
  if (s.loaded) return base::ok();
  auto loaded = stt_worker_call(*s.worker, {{"op", "load"}, {"model", s.options.model_id}}, {}, s.options.load_timeout);
  if (!loaded) return std::unexpected(loaded.error());
  if (!*loaded) return std::unexpected(engine_failure(loaded->error()));
  s.loaded = true;
  return base::ok();
}

LocalWords transcribe_once(LocalDictation::State& s, const Job& job) {
  if (auto ready = ready_worker(s); !ready) return std::unexpected(ready.error());
  Json request = Json::object();
  if (!job.language.empty()) request["language"] = job.language;
  const auto audio = std::chrono::seconds(job.samples.size() / 16000 + 1);
  const auto timeout = std::max<std::chrono::seconds>(s.options.transcribe_timeout, 3 * audio);
  auto answer = stt_worker_call(*s.worker, {{"op", "transcribe"}, {"request", request}}, job.samples, timeout);
  if (!answer) return std::unexpected(answer.error());
  if (!*answer) return std::unexpected(engine_failure(answer->error()));
  const auto& result = **answer;
  if (!result.is_object() || !result.contains("text") || !result["text"].is_string()) {
    return base::fail("local_speech_failed", "EngineFailure: no text in the result");
  }
  return result["text"].get<std::string>();
}

bool worker_gone(const base::Error& error) {
  return error.code == "stt_worker_stopped" || error.code == "stt_no_answer";
}

LocalWords run_job(LocalDictation::State& s, const Job& job) {
  auto words = transcribe_once(s, job);
  if (words || !worker_gone(words.error())) return words;
  s.worker.reset();
  // A worker that did not answer is not given the same take again.
  if (words.error().code == "stt_no_answer") return words;
  words = transcribe_once(s, job);
  if (!words && worker_gone(words.error())) s.worker.reset();
  return words;
}

void run_jobs(std::stop_token stop, const std::shared_ptr<LocalDictation::State>& s) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(s->mu);
      if (!s->wake.wait(lock, stop, [&] { return !s->jobs.empty(); })) break;
      job = std::move(s->jobs.front());
      s->jobs.pop_front();
    }
    auto words = run_job(*s, job);
    if (job.done) job.done(std::move(words));
  }
  s->worker.reset();
}

}  // namespace

base::Result<std::unique_ptr<LocalDictation>> LocalDictation::start(LocalDictationOptions options) {
  auto state = std::make_shared<State>(std::move(options));
  auto thread = base::NamedThread::spawn("zuvo-dictation-local",
                                         [state](std::stop_token stop) { run_jobs(std::move(stop), state); });
  if (!thread) return std::unexpected(thread.error());
  return std::unique_ptr<LocalDictation>(new LocalDictation(std::move(state), std::move(*thread)));
}

LocalDictation::~LocalDictation() {
  thread_.request_stop();
  (void)thread_.join();
}

void LocalDictation::transcribe(std::vector<std::int16_t> samples, std::string language, LocalWordsDone done) {
  {
    std::lock_guard lock(state_->mu);
    state_->jobs.push_back(Job{std::move(samples), std::move(language), std::move(done)});
  }
  state_->wake.notify_all();
}

}  // namespace zuvo::hub::dictation::local_speech
