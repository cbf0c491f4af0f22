#pragma once
// The single-instance channel: the first launch of an application listens on a
// per-user local socket named after the application identifier; a later
// launch sends its arguments and working folder there as one JSON line and
// gets one line back.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zuvo::os {
class IpcServer;
}

namespace zuvo::hub::shell {

struct SecondLaunch {
  std::vector<std::string> argv;
  std::string cwd;
  friend bool operator==(const SecondLaunch&, const SecondLaunch&) = default;
};

// The socket name for an application identifier; characters a socket name
// cannot hold become '_'.
std::string single_instance_name(std::string_view identifier);

// {"argv":[...],"cwd":"..."}; invalid UTF-8 becomes U+FFFD.
std::string encode_second_launch(const SecondLaunch& launch);
// Errors: "invalid_request".
base::Result<SecondLaunch> decode_second_launch(std::string_view line);

// Serves the channel on its own thread; every accepted launch goes to
// `deliver`, whose answer (false: could not be taken) goes back to the sender.
// Ends (and joins) with the object.
class SingleInstanceListener {
 public:
  SingleInstanceListener(os::IpcServer server, std::function<bool(SecondLaunch)> deliver);
  ~SingleInstanceListener();
  SingleInstanceListener(const SingleInstanceListener&) = delete;
  SingleInstanceListener& operator=(const SingleInstanceListener&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Becomes the first instance (returns the listener delivering to `deliver`) or
// hands `self` to the running one (returns nullptr). Errors: those of the
// per-user socket folder, "not_delivered" (the running one kept refusing).
base::Result<std::unique_ptr<SingleInstanceListener>> claim_single_instance(
    std::string_view identifier, const SecondLaunch& self, std::function<bool(SecondLaunch)> deliver);

}  // namespace zuvo::hub::shell
