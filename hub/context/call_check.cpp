#include "hub/context/call_check.h"

#include <cstdio>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace zuvo::hub::context {
namespace {

constexpr std::string_view kLocalhostSuffix = ".localhost";

struct Address {
  std::string scheme;
  std::string host;
  std::string port;
  bool can_be_base = false;
};

std::optional<Address> parse_address(std::string_view text) {
  auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed) return std::nullopt;
  const boost::urls::url_view& url = *parsed;
  // Scheme and host are case-insensitive in a URL; compare them in lower case.
  Address a{.scheme = std::string(url.scheme()),
            .host = url.host_address(),
            .port = std::string(url.port()),
            .can_be_base = url.has_authority() || url.path().starts_with("/")};
  for (auto* s : {&a.scheme, &a.host}) {
    for (char& c : *s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return a;
}

}  // namespace

CallOrigin classify_origin(std::string_view page_url, const OriginRules& rules) {
  CallOrigin origin{.kind = OriginKind::remote, .url = std::string(page_url)};
  const auto page = parse_address(page_url);
  if (!page) return origin;

  const std::string protocol_scheme = page->scheme == "https" ? "https" : "http";
  if (page->scheme == protocol_scheme &&
      page->host == rules.protocol_name + std::string(kLocalhostSuffix)) {
    origin.kind = OriginKind::front_end;
    return origin;
  }
  if (rules.front_end_url) {
    const auto base = parse_address(*rules.front_end_url);
    if (base && base->can_be_base && base->scheme == page->scheme && base->host == page->host &&
        base->port == page->port) {
      origin.kind = OriginKind::front_end;
      return origin;
    }
  }
  if (page->scheme == protocol_scheme && page->host.ends_with(kLocalhostSuffix)) {
    const std::string_view name =
        std::string_view(page->host).substr(0, page->host.size() - kLocalhostSuffix.size());
    for (const auto& registered : rules.custom_protocols) {
      if (registered == name) {
        origin.kind = OriginKind::local;
        return origin;
      }
    }
  }
  return origin;
}

std::optional<BuiltinName> split_builtin_name(std::string_view name) {
  constexpr std::string_view prefix = "plugin:";
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  const auto bar = name.find('|');
  if (bar == std::string_view::npos) return BuiltinName{name, {}};
  std::string_view command = name.substr(bar + 1);
  command = command.substr(0, command.find('|'));
  return BuiltinName{name.substr(0, bar), command};
}

std::string not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

std::string plugin_not_found_text(std::string_view family) {
  return "plugin " + std::string(family) + " not found";
}

std::string command_not_found_text(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

CallVerdict check_incoming_call(const PermissionAuthority& authority, const OriginRules& rules,
                                std::string_view expected_invoke_key, const IncomingCall& call) {
  const CallOrigin origin = classify_origin(call.page_url, rules);
  if (call.invoke_key != expected_invoke_key) {
    std::fprintf(stderr, "a page called %.*s with the wrong invocation key; the call is dropped\n",
                 static_cast<int>(call.command.size()), call.command.data());
    return CallVerdict{.kind = CallVerdict::Kind::drop, .entries = {}, .error = {}};
  }
  auto entries =
      authority.resolve_access(call.command, call.window_label, call.webview_label, origin);

  const bool builtin = split_builtin_name(call.command).has_value();
  const auto refuse = [&] {
    return CallVerdict{
        .kind = CallVerdict::Kind::refuse, .entries = {}, .error = not_allowed_text(call.command)};
  };
  if (!builtin) {
    // The hub's own commands answer only the compiled-in front end, never a
    // remote page nor a page of another local protocol.
    if (origin.kind != OriginKind::front_end) return refuse();
    if (!authority.has_app_manifest()) {
      return CallVerdict{.kind = CallVerdict::Kind::run, .entries = {}, .error = {}};
    }
  }
  if (entries) {
    return CallVerdict{.kind = CallVerdict::Kind::run, .entries = std::move(*entries), .error = {}};
  }
  if (call.command == kChannelFetchCommand) {
    return CallVerdict{.kind = CallVerdict::Kind::run, .entries = {}, .error = {}};
  }
  return refuse();
}

std::optional<std::string> call_refusal(const PermissionAuthority& authority, const OriginRules& rules,
                                        std::string_view window_label, std::string_view page_url,
                                        std::string_view command) {
  const auto verdict = check_incoming_call(
      authority, rules, "",
      IncomingCall{.command = command, .invoke_key = "", .page_url = page_url,
                   .window_label = window_label, .webview_label = window_label});
  if (verdict.kind == CallVerdict::Kind::run) return std::nullopt;
  return verdict.error;
}

}  // namespace zuvo::hub::context
