#pragma once
// The command bridge: a page calls a named command with a JSON object of
// arguments; the call carries a responder that answers it exactly once.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace zuvo::hub::shell {

// What the page receives: a resolved value, or a rejection (a JSON value or a text).
struct CommandAnswer {
  bool ok = false;
  nlohmann::json value;
  friend bool operator==(const CommandAnswer&, const CommandAnswer&) = default;
};

// The rejection a page gets when a responder is dropped without answering.
nlohmann::json dropped_command_error();

// Answers one call exactly once. A second answer is ignored and logged as a
// fault; dropping a responder that never answered rejects the call with
// dropped_command_error(), so a page never waits forever. Move-only;
// thread-safe to move to and answer from any thread.
class Responder {
 public:
  using Sink = std::function<void(CommandAnswer)>;
  Responder() = default;
  Responder(std::string command, Sink sink);
  ~Responder();
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  void resolve(nlohmann::json value);
  void reject(nlohmann::json error);
  bool answered() const;
  explicit operator bool() const { return state_ != nullptr; }

 private:
  struct State;
  void answer(CommandAnswer answer);
  std::shared_ptr<State> state_;
};

struct CommandCall {
  std::string name;
  nlohmann::json args = nlohmann::json::object();
  std::string window_label;
  Responder responder;
};

}  // namespace zuvo::hub::shell
