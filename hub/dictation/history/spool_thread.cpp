#include "hub/dictation/history/spool_thread.h"

#include <map>

#include <fmt/format.h>

#include "hub/dictation/history/history_log.h"
#include "hub/dictation/history/spool_files.h"

namespace zuvo::hub::dictation::history {
namespace {

struct OpenSpool {
  Manifest manifest;
  std::uint64_t bytes = 0;
};

struct SpoolLoop {
  const HistorySender& history;
  const std::filesystem::path& folder;
  std::map<std::string, OpenSpool> writers;

  void handle(const std::string& id, spool::Open& open) {
    open.manifest.session = id;
    if (auto created = create_spool(folder, open.manifest); !created) {
      history_log(fmt::format("spool {}: not kept ({})", id, created.error().message));
      return;
    }
    spool_mark_open(id);
    writers.insert_or_assign(id, OpenSpool{std::move(open.manifest), 0});
  }
  void handle(const std::string& id, spool::Audio& audio) {
    spool_bytes_in_flight() -= audio.samples.size() * 2;
    auto it = writers.find(id);
    if (it == writers.end()) return;
    if (append_spool_audio(folder, id, audio.samples)) it->second.bytes += audio.samples.size() * 2;
  }
  void handle(const std::string& id, spool::AccountFacts& facts) {
    rewrite(id, [&](Manifest& m) {
      m.account_scope = facts.account_scope;
      m.environment = facts.environment;
      m.language = facts.language;
      m.requires_local = facts.requires_local;
    });
  }
  void handle(const std::string& id, spool::TranslateTarget& target) {
    rewrite(id, [&](Manifest& m) { m.translate_target = target.target; });
  }
  void handle(const std::string& id, spool::CloudRoute& route) {
    if (route.route != "async" && route.route != "realtime") return;
    rewrite(id, [&](Manifest& m) { m.cloud_route = route.route; });
  }
  void handle(const std::string& id, spool::End& end) {
    auto it = writers.find(id);
    if (it != writers.end()) {
      OpenSpool open = std::move(it->second);
      writers.erase(it);
      open.manifest.ended = true;
      open.manifest.discarded = end.discard;
      if (auto written = rewrite_spool_manifest(folder, open.manifest); written) {
        history_log(fmt::format("spool {}: ended, {} bytes{}", id, open.bytes, end.discard ? ", discarded" : ""));
      } else {
        history_log(fmt::format("spool {}: end not written ({})", id, written.error().message));
      }
    }
    spool_mark_closed(id);
    if (end.owed) history.send(std::move(*end.owed));
  }
  void handle(const std::string& id, spool::Remove&) {
    if (auto removed = remove_spooled_take(folder, id); !removed) {
      history_log(fmt::format("spool {}: not removed ({})", id, removed.error().message));
    }
  }

  template <class F>
  void rewrite(const std::string& id, F&& change) {
    auto it = writers.find(id);
    if (it == writers.end()) return;
    change(it->second.manifest);
    (void)rewrite_spool_manifest(folder, it->second.manifest);
  }
};

}  // namespace

std::atomic<std::uint64_t>& spool_bytes_in_flight() {
  static std::atomic<std::uint64_t> bytes{0};
  return bytes;
}

void run_spool_loop(SpoolReceiver& receiver, const HistorySender& history, const std::filesystem::path& history_folder) {
  SpoolLoop loop{history, history_folder, {}};
  for (;;) {
    auto got = receiver.receive_until(std::nullopt);
    auto* message = std::get_if<SpoolMessage>(&got);
    if (!message) break;
    try {
      std::visit([&](auto& body) { loop.handle(message->id, body); }, message->body);
    } catch (...) {
      history_log("the zuvo-dictation-spool thread stopped after a panic");
    }
  }
}

}  // namespace zuvo::hub::dictation::history
