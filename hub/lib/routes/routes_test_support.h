#pragma once
// Test support: calls whose answers are kept for reading back, and an App to
// hand the routers.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/shell/app_builder.h"
#include "hub/shell/command.h"
#include "os/process/url_opener.h"

namespace zuvo::hub {

// Makes calls from the window "main" and keeps every answer they get, in order.
// Single-threaded: the routers under test answer on the calling thread.
class AnswerLog {
 public:
  shell::CommandCall call(std::string name, nlohmann::json args = nlohmann::json::object()) {
    shell::Responder responder(name, [this](shell::CommandAnswer answer) { answers.push_back(std::move(answer)); });
    return shell::CommandCall{std::move(name), std::move(args), "main", std::move(responder)};
  }
  std::vector<shell::CommandAnswer> answers;
};

// `opener` stands for the user's browser; a test never opens a real one.
inline shell::App make_test_app(std::shared_ptr<os::UrlOpener> opener = std::make_shared<os::RecordingUrlOpener>()) {
  shell::WindowConfig main_window;
  main_window.label = "main";
  shell::AppBuilder builder(
      shell::AppConfig{{"com.zuvo.routestest", "Zuvo", "0.0.1"}, {main_window}, {1920, 1080}, std::move(opener)});
  auto app = builder.build();
  if (!app) {
    ADD_FAILURE() << app.error().message;
    std::abort();
  }
  return *app;
}

}  // namespace zuvo::hub
