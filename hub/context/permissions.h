#pragma once
// The permission model: the catalogue of the shell's built-in command
// families, the grant table that says which windows' pages may call each
// built-in command, and the authority that answers "may this call run?".
// Everything here is fixed once built; concurrent reads are safe.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/context/label_pattern.h"

namespace zuvo::hub::context {

// Scope values are JSON values, kept as their JSON texts.
struct PermissionRecord {
  std::string identifier;  // short form: "allow-close"
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;  // bare command names
  std::vector<std::string> denied_commands;
  std::optional<std::vector<std::string>> allowed_scope;
  std::optional<std::vector<std::string>> denied_scope;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint64_t> version;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;  // short identifiers, or full ones of other families' sets
};

struct FamilyManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, PermissionRecord> permissions;
  std::map<std::string, PermissionSet> permission_sets;  // sets other than `default`
  std::optional<std::string> global_scope_schema;        // JSON text
};

// Keyed by catalogue identifier ("core:window", "log"; "core" is the umbrella).
using Catalogue = std::map<std::string, FamilyManifest, std::less<>>;

// Where a call comes from. The hub's compiled-in front end is the narrowest
// kind; a page of another protocol the application registered is local too.
enum class OriginKind { front_end, local, remote };

struct CallOrigin {
  OriginKind kind = OriginKind::remote;
  std::string url;  // the page's address
  bool is_local() const { return kind != OriginKind::remote; }
};

struct ExecutionContext {
  bool remote = false;         // false: the application's own pages
  std::string origin_pattern;  // remote only: a glob over the page's address
};

struct GrantEntry {
  ExecutionContext context;
  std::vector<LabelPattern> window_patterns;
  std::vector<LabelPattern> webview_patterns;
  std::optional<std::uint64_t> scope;
};

// Keyed by command name as a page calls it: "plugin:window|close".
using GrantTable = std::map<std::string, std::vector<GrantEntry>, std::less<>>;

struct Scope {
  std::vector<std::string> allow;  // JSON texts
  std::vector<std::string> deny;
};

struct ResolvedPermissions {
  GrantTable allowed;
  GrantTable denied;
  std::map<std::uint64_t, Scope> command_scopes;
  std::map<std::string, Scope, std::less<>> global_scopes;
  bool has_app_manifest = false;
};

class PermissionAuthority {
 public:
  PermissionAuthority(Catalogue catalogue, ResolvedPermissions resolved);

  // The entries that admit the call, in list order (never empty), or nothing
  // when the call is refused: denied for its origin, no key, or no entry
  // whose context and labels match.
  std::optional<std::vector<GrantEntry>> resolve_access(std::string_view command,
                                                        std::string_view window_label,
                                                        std::string_view webview_label,
                                                        const CallOrigin& origin) const;

  bool has_app_manifest() const { return resolved_.has_app_manifest; }
  const Catalogue& catalogue() const { return catalogue_; }
  const GrantTable& allowed_commands() const { return resolved_.allowed; }
  const GrantTable& denied_commands() const { return resolved_.denied; }
  const std::map<std::uint64_t, Scope>& command_scopes() const { return resolved_.command_scopes; }
  const std::map<std::string, Scope, std::less<>>& global_scopes() const { return resolved_.global_scopes; }

 private:
  Catalogue catalogue_;
  ResolvedPermissions resolved_;
};

}  // namespace zuvo::hub::context
