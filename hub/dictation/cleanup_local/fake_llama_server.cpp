// A stand-in for the llama.cpp server in tests: takes its command line, serves GET /health and
// POST /v1/chat/completions on 127.0.0.1 with the key from LLAMA_API_KEY. What it does is read
// from the --model file (JSON) on every request, so a test steers it by rewriting that file:
//   "exit_code": end at once with this code        "ready_after_ms": /health says 503 until then
//   "answer": the content text (default "Clean.")  "finish_reason": default "stop"
//   "chat_status": default 200                     "chat_body": sent as it is instead
//   "chat_delay_ms": wait before answering
// Each request is appended to <model>.requests as one JSON line {method, path, authorization, body}.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using nlohmann::json;
using tcp = asio::ip::tcp;

namespace {

std::string model_path;
std::string api_key;
std::mutex record_mu;
const auto started = std::chrono::steady_clock::now();

json behaviour() {
  std::ifstream in(model_path, std::ios::binary);
  const json parsed = json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
  return parsed.is_object() ? parsed : json::object();
}

void record(const http::request<http::string_body>& req) {
  std::lock_guard lock(record_mu);
  std::ofstream out(model_path + ".requests", std::ios::app | std::ios::binary);
  out << json{{"method", std::string(req.method_string())},
              {"path", std::string(req.target())},
              {"authorization", std::string(req[http::field::authorization])},
              {"body", req.body()}}
             .dump()
      << "\n";
}

http::response<http::string_body> answer(const http::request<http::string_body>& req) {
  record(req);
  const json b = behaviour();
  http::response<http::string_body> res(http::status::ok, req.version());
  res.set(http::field::content_type, "application/json");
  if (req[http::field::authorization] != "Bearer " + api_key) {
    res.result(http::status::unauthorized);
    res.body() = R"({"error":"invalid api key"})";
  } else if (req.method() == http::verb::get && req.target() == "/health") {
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const bool ready = since.count() >= b.value("ready_after_ms", 0);
    res.result(ready ? http::status::ok : http::status::service_unavailable);
    res.body() = ready ? R"({"status":"ok"})" : R"({"status":"loading model"})";
  } else if (req.method() == http::verb::post && req.target() == "/v1/chat/completions") {
    std::this_thread::sleep_for(std::chrono::milliseconds(b.value("chat_delay_ms", 0)));
    res.result(static_cast<http::status>(b.value("chat_status", 200)));
    if (b.contains("chat_body")) {
      res.body() = b["chat_body"].get<std::string>();
    } else {
      res.body() = json{{"choices", json::array({{{"index", 0},
                                                   {"finish_reason", b.value("finish_reason", "stop")},
                                                   {"message", {{"role", "assistant"}, {"content", b.value("answer", "Clean.")}}}}})}}
                       .dump();
    }
  } else {
    res.result(http::status::not_found);
  }
  res.prepare_payload();
  return res;
}

void serve(tcp::socket socket) {
  boost::beast::flat_buffer buffer;
  boost::system::error_code ec;
  for (;;) {
    http::request<http::string_body> req;
    http::read(socket, buffer, req, ec);
    if (ec) return;
    auto res = answer(req);
    res.keep_alive(req.keep_alive());
    http::write(socket, res, ec);
    if (ec || !req.keep_alive()) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string host;
  int port = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--model") model_path = argv[i + 1];
    if (arg == "--host") host = argv[i + 1];
    if (arg == "--port") port = std::atoi(argv[i + 1]);
  }
  if (const char* key = std::getenv("LLAMA_API_KEY")) api_key = key;
  if (model_path.empty() || host != "127.0.0.1" || port <= 0) return 2;
  if (const json b = behaviour(); b.contains("exit_code")) return b["exit_code"].get<int>();

  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address_v4(host), static_cast<unsigned short>(port)));
  for (;;) {
    tcp::socket socket(io);
    acceptor.accept(socket);
    std::thread(serve, std::move(socket)).detach();
  }
}
