#include "desktop/dictation_socket/wire_format.h"

#include <algorithm>
#include <array>
#include <climits>
#include <boost/url/parse.hpp>
#include <nlohmann/json.hpp>

#include "base/utf.h"

namespace zuvo::desktop::dictation_socket {
namespace {

using nlohmann::json;

bool is_unicode_space(char16_t c) {
  return c == u' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// Empty or white space only (tab, line breaks and Unicode spaces included).
bool is_blank(std::string_view text) {
  for (unsigned char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f' && c < 0x80) return false;
  }
  auto wide = base::utf8_to_utf16(text);
  if (!wide) return false;
  for (char16_t c : *wide) {
    if (!is_unicode_space(c) && !(c >= u'\t' && c <= u'\r')) return false;
  }
  return true;
}

std::optional<json> parse_object(std::string_view text) {
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::strict); }

// A ticket or receipt counts only with its prefix, 6 to 1,024 bytes, all printable ASCII.
std::optional<std::string> stamped_text(const json& message, const char* key, std::string_view prefix) {
  auto it = message.find(key);
  if (it == message.end() || !it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  if (!text.starts_with(prefix) || text.size() < 6 || text.size() > 1024) return std::nullopt;
  for (unsigned char c : text) {
    if (c < 0x21 || c > 0x7E) return std::nullopt;
  }
  return text;
}

std::string text_member(const json& message, const char* key) {
  auto it = message.find(key);
  return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An integer member that fits in 64 signed bits.
std::optional<std::int64_t> int_member(const json& message, const char* key) {
  auto it = message.find(key);
  if (it == message.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  return it->get<std::int64_t>();
}

bool bool_member(const json& message, const char* key) {
  auto it = message.find(key);
  return it != message.end() && it->is_boolean() && it->get<bool>();
}

struct UrlParts {
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;
  bool has_userinfo = false;
};

std::optional<UrlParts> url_parts(std::string_view text) {
  auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty()) return std::nullopt;
  UrlParts parts;
  parts.scheme = base::ascii_lower(parsed->scheme());
  parts.host = base::ascii_lower(std::string_view(parsed->encoded_host()));
  parts.has_userinfo = parsed->has_userinfo();
  if (parsed->has_port()) {
    if (parsed->port().empty()) return std::nullopt;
    const auto number = parsed->port_number();
    if (number == 0 && parsed->port() != "0") return std::nullopt;
    parts.port = number;
  } else if (parts.scheme == "https" || parts.scheme == "wss") {
    parts.port = 443;
  } else if (parts.scheme == "http" || parts.scheme == "ws") {
    parts.port = 80;
  }
  return parts;
}

}  // namespace

bool is_valid_nonce(std::string_view nonce) {
  if (nonce.size() > kMaxNonceBytes || is_blank(nonce)) return false;
  auto wide = base::utf8_to_utf16(nonce);
  if (!wide) return false;
  for (char16_t c : *wide) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

base::Result<std::string> build_auth_message(std::string_view token, std::string_view nonce) {
  if (is_blank(token) || token.size() > kMaxAuthTokenBytes || !base::is_valid_utf8(token) || !is_valid_nonce(nonce)) {
    return base::fail("invalid_auth", "the auth message cannot be built");
  }
  // Built by hand: the member order is part of the wire format and a json object would sort it.
  return R"({"type":"auth","token":)" + dump(json(std::string(token))) + R"(,"nonce":)" +
         dump(json(std::string(nonce))) + "}";
}

base::Result<std::string> build_ping_message(std::string_view nonce) {
  if (!is_valid_nonce(nonce)) return base::fail("invalid_ping", "the ping nonce is not valid");
  return R"({"type":"ping","nonce":)" + dump(json(std::string(nonce))) + "}";
}

bool is_valid_header_value(std::string_view value) {
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

bool is_valid_upgrade_token(std::string_view token) {
  return !is_blank(token) && token.size() <= kMaxUpgradeTokenBytes && is_valid_header_value(token);
}

bool is_known_build_channel(std::string_view channel) {
  return channel == "developer" || channel == "beta" || channel == "stable";
}

base::Status check_host_binding(std::string_view binding, std::string_view address) {
  const auto bound = url_parts(binding);
  if (!bound) return base::fail("invalid_host", "the host binding is not a URL");
  const auto target = url_parts(address);
  if (!target) return base::fail("invalid_target", "the realtime address is not a URL");
  if (bound->scheme != "https" || target->scheme != "wss" || bound->has_userinfo || target->has_userinfo ||
      bound->host != target->host || bound->port != target->port) {
    return base::fail("host_binding_mismatch", "the realtime address does not match the session's host");
  }
  return base::ok();
}

std::string_view upgrade_failure_label(int status, bool cancelled) {
  if (status == 401) return "authorization_refused";
  if (status == 403) return "forbidden";
  if (status == 407) return "proxy_authentication_required";
  if (status >= 300 && status <= 399) return "redirect_refused";
  if (status >= 400 && status <= 599) return "http_refused";
  return cancelled ? "cancelled" : "unknown";
}

base::Result<StartCheck> check_start_message(std::string_view text, std::string_view take_id,
                                             bool uses_custom_style) {
  if (text.empty() || text.size() > kMaxStartBytes) return base::fail("invalid_start", "the start text has no valid size");
  auto message = parse_object(text);
  if (!message) return base::fail("invalid_start", "the start text is not a JSON object");
  const json& m = *message;
  if (auto it = m.find("type"); it == m.end() || *it != "start") {
    return base::fail("invalid_start", "the start text is not a start message");
  }
  if (auto it = m.find("protocol"); it != m.end() && *it != kRealtimeProtocol) {
    return base::fail("unsupported_realtime_schema", "the start text names another protocol");
  }
  StartCheck check;
  if (auto it = m.find("cleanupLevel"); it != m.end()) {
    static constexpr std::array<std::string_view, 4> kLevels = {"off", "light", "standard", "polished"};
    const bool known = it->is_string() && std::ranges::find(kLevels, it->get_ref<const std::string&>()) != kLevels.end();
    if (!known) return base::fail("invalid_cleanup_level", "unknown cleanup level");
    check.cleanup_on = *it != "off";
  }
  if (auto it = m.find("lists"); it != m.end() && !it->is_boolean()) {
    return base::fail("invalid_lists", "lists is not a boolean");
  }
  if (auto it = m.find("backendOverride"); it != m.end() && !it->is_null()) {
    static constexpr std::array<std::string_view, 5> kBackends = {"mai", "soniox", "deepgram", "deepinfra",
                                                                  "elevenlabs"};
    bool valid = it->is_object();
    if (valid) {
      auto version = it->find("version");
      auto backend = it->find("backend");
      valid = version != it->end() && version->is_number_integer() && *version == 1 && backend != it->end() &&
              backend->is_string() &&
              std::ranges::find(kBackends, backend->get_ref<const std::string&>()) != kBackends.end();
    }
    if (!valid) return base::fail("invalid_backend_override", "the backend override is malformed");
  }
  if (auto it = m.find("customStyle"); it != m.end() && !it->is_null()) {
    if (!it->is_object()) return base::fail("invalid_custom_style", "the custom style is not an object");
    if (uses_custom_style) {
      auto version = it->find("schemaVersion");
      if (version == it->end() || !version->is_number_integer() || (*version != 1 && *version != 2)) {
        return base::fail("invalid_custom_style", "the custom style has an unknown schema version");
      }
    }
    check.custom_style = true;
  }
  auto id = m.find("takeId");
  if (id == m.end() || !id->is_string() || id->get_ref<const std::string&>().empty() ||
      id->get_ref<const std::string&>().size() > kMaxTakeIdBytes || *id != take_id) {
    return base::fail("invalid_start", "the start text is for another take");
  }
  return check;
}

std::optional<std::uint32_t> start_sample_rate(std::string_view text) {
  auto message = parse_object(text);
  if (!message) return std::nullopt;
  const auto rate = int_member(*message, "sampleRate");
  if (!rate || *rate <= 0 || *rate > 384000) return std::nullopt;
  return static_cast<std::uint32_t>(*rate);
}

base::Result<ServerControl> parse_server_control(std::string_view text) {
  if (text.size() > kMaxControlBytes) return base::fail("control_too_large", "the control message is too large");
  if (!base::is_valid_utf8(text)) return base::fail("invalid_control", "the control message is not UTF-8");
  auto message = parse_object(text);
  if (!message) return base::fail("invalid_control", "the control message is not a JSON object");
  const json& m = *message;
  auto type_it = m.find("type");
  if (type_it == m.end() || !type_it->is_string()) return base::fail("invalid_control", "the control message has no type");
  const auto& type = type_it->get_ref<const std::string&>();

  if (type == "authenticated") {
    const auto expires = int_member(m, "expiresAt");
    if (!expires || *expires <= 0) return base::fail("invalid_authenticated", "expiresAt is not a positive integer");
    control::Authenticated out{*expires, std::nullopt};
    if (auto nonce = m.find("nonce"); nonce != m.end()) {
      if (!nonce->is_string() || !is_valid_nonce(nonce->get_ref<const std::string&>())) {
        return base::fail("invalid_authenticated", "the nonce is not valid");
      }
      out.nonce = nonce->get<std::string>();
    }
    return out;
  }
  if (type == "pong") {
    control::Pong out;
    if (auto nonce = m.find("nonce"); nonce != m.end() && nonce->is_string()) out.nonce = nonce->get<std::string>();
    out.authenticated = bool_member(m, "authenticated");
    return out;
  }
  if (type == "admitted") return control::Admitted{stamped_text(m, "ticket", "tkt1.")};
  if (type == "ready") {
    control::Ready out;
    if (auto budget = int_member(m, "terminalBudgetMs"); budget && *budget >= 500 && *budget <= 30000) {
      out.terminal_budget_ms = budget;
    }
    return out;
  }
  if (type == "partial") {
    return control::Partial{text_member(m, "confirmedPrefix"), text_member(m, "volatileTail"),
                            bool_member(m, "isFinal"), bool_member(m, "terminalSnapshot")};
  }
  if (type == "final") return control::Final{};
  if (type == "result") return control::Result{};
  if (type == "receipt") return control::Receipt{stamped_text(m, "receipt", "rcp1.")};
  if (type == "error") {
    control::Error out;
    if (auto error = m.find("error"); error != m.end() && error->is_object()) {
      auto t = error->find("type");
      auto c = error->find("code");
      auto msg = error->find("message");
      out.well_formed = t != error->end() && t->is_string() && c != error->end() && c->is_string() &&
                        msg != error->end() && msg->is_string();
      out.type = text_member(*error, "type");
      out.code = text_member(*error, "code");
      out.message = text_member(*error, "message");
    }
    return out;
  }
  if (type == "usage_report_result") return control::UsageReportResult{};
  if (type == "receipt_ack_result") return control::ReceiptAckResult{};
  return base::fail("unknown_control", "unknown control message type");
}

std::string realtime_error_code(std::string_view code) {
  if (code.empty() || code.size() > 64) return "realtime_error";
  for (char c : code) {
    if (!((c >= '0' && c <= '9') || c == '_' || (c >= 'a' && c <= 'z'))) return "realtime_error";
  }
  return std::string(code);
}

}  // namespace zuvo::desktop::dictation_socket
