// A tiny application for the single-instance test, run twice:
//   zuvo_hub_shell_probe <identifier> <out-file> [args...]
// The first launch prints "ready" and waits; a later launch forwards its
// arguments and exits 0; the first then writes what it got to <out-file> and exits 0.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/shell/app_builder.h"

using namespace zuvo::hub::shell;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zuvo_hub_shell_probe <identifier> <out-file> [args...]\n");
    return 2;
  }
  const std::string out = argv[2];
  AppBuilder builder(AppConfig{{argv[1], "Probe", "0.0.0"}, {}, {}});
  builder.single_instance(std::vector<std::string>(argv, argv + argc),
                          [out](App& app, std::vector<std::string> args, std::string cwd) {
                            std::ofstream(out) << nlohmann::json{{"argv", args}, {"cwd", cwd}}.dump();
                            app.exit(0);
                          });
  auto app = builder.build();
  if (!app) {
    if (app.error().code == "forwarded") {
      std::printf("forwarded\n");
      return 0;
    }
    std::printf("error %s %s\n", app.error().code.c_str(), app.error().message.c_str());
    return 2;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  // Never outlive a broken test.
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::thread guard([&, handle = *app]() mutable {
    std::unique_lock lock(mu);
    if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) handle.exit(3);
  });
  const int code = app->run();
  {
    std::lock_guard lock(mu);
    done = true;
  }
  cv.notify_all();
  guard.join();
  return code;
}
