#include "hub/context/content_security_policy.h"

#include <cctype>

namespace zuvo::hub::context {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool names_directive(std::string_view directive, std::string_view name) {
  directive = trim(directive);
  if (directive.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(directive[i])) != name[i]) return false;
  }
  return directive.size() == name.size() ||
         std::isspace(static_cast<unsigned char>(directive[name.size()]));
}

}  // namespace

std::string policy_with_page_hashes(std::string_view policy,
                                    std::span<const std::string_view> hashes) {
  std::string out;
  bool first = true;
  while (true) {
    const auto semi = policy.find(';');
    const std::string_view directive = policy.substr(0, semi);
    if (!first) out += ';';
    first = false;
    out += directive;
    if (names_directive(directive, "script-src")) {
      // Keep the directive's own trailing blanks after the added sources.
      const std::string_view kept = trim(directive);
      out.resize(out.size() - directive.size());
      out += directive.substr(0, directive.find(kept) + kept.size());
      for (auto hash : hashes) {
        out += ' ';
        out += hash;
      }
      out += directive.substr(directive.find(kept) + kept.size());
    }
    if (semi == std::string_view::npos) break;
    policy.remove_prefix(semi + 1);
  }
  return out;
}

}  // namespace zuvo::hub::context
