#pragma once
// Custom URI scheme protocols: a page's request to "<scheme>://..." (or the
// Windows-style "http://<scheme>.localhost/...") goes to the handler
// registered for the scheme, which answers it through a responder, at once or later.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::hub::shell {

class App;

using Headers = std::vector<std::pair<std::string, std::string>>;  // in order; names may repeat

struct UriRequest {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;
};

struct UriResponse {
  int status = 200;
  Headers headers;
  std::string body;
};

// Answers one request once; later answers are ignored. Dropped without an
// answer, it answers 500 with an empty body. Move-only; any thread.
class UriResponder {
 public:
  using Sink = std::function<void(UriResponse)>;
  UriResponder() = default;
  explicit UriResponder(Sink sink);
  ~UriResponder();
  UriResponder(UriResponder&&) noexcept = default;
  UriResponder& operator=(UriResponder&& other) noexcept;
  UriResponder(const UriResponder&) = delete;
  UriResponder& operator=(const UriResponder&) = delete;

  void respond(UriResponse response);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Called on the main thread with the requesting page's window label; answers
// through the responder, at once or from another thread later.
using UriSchemeHandler =
    std::function<void(App& app, const std::string& window_label, UriRequest, UriResponder)>;

// The scheme a URL is addressed to: "x" for "x://..." and for
// "http(s)://x.localhost/..."; empty when neither form matches.
std::string uri_scheme_of(const std::string& url);

}  // namespace zuvo::hub::shell
