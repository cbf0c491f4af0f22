#include "hub/shell/diagnostics/page_errors.h"

namespace zuvo::hub::shell::diagnostics {
namespace {

// Runs once per page even when injected twice; stops sending after the hub
// answers false or a call fails.
constexpr std::string_view kScript = R"js((function () {
  if (window.__zuvoPageErrors) return;
  window.__zuvoPageErrors = true;
  var open = true;
  function text(value) { return typeof value === "string" ? value.slice(0, 2000) : ""; }
  function whole(value) {
    if (typeof value !== "number" || !isFinite(value) || !(value > 0)) return 0;
    return Math.min(Math.trunc(value), 2147483647);
  }
  function stackOf(value) {
    try {
      return value !== null && value !== undefined && typeof value.stack === "string" ? value.stack : "";
    } catch (e) {
      return "";
    }
  }
  function send(kind, message, source, line, column, stack) {
    if (!open) return;
    var bridge = window.__ZUVO_SHELL__;
    if (!bridge || typeof bridge.invoke !== "function") return;
    var answer;
    try {
      answer = bridge.invoke("shell_page_error", {
        kind: kind, message: text(message), source: text(source),
        line: whole(line), column: whole(column), stack: text(stack)
      });
    } catch (e) {
      open = false;
      return;
    }
    Promise.resolve(answer).then(function (more) { if (more === false) open = false; },
                                 function () { open = false; });
  }
  function reasonText(reason) {
    if (reason instanceof Error) return reason.name + ": " + reason.message;
    if (typeof reason === "string") return reason;
    if (reason !== null && typeof reason === "object" && typeof reason.message === "string") {
      return typeof reason.code === "string" ? reason.code + ": " + reason.message : reason.message;
    }
    return "non-error rejection (" + (reason === null ? "null" : typeof reason) + ")";
  }
  // Capturing: load failures of elements do not bubble.
  window.addEventListener("error", function (event) {
    var target = event.target;
    if (target && target !== window && target.nodeType === 1) {
      var tag = String(target.tagName).toUpperCase();
      if (tag === "SCRIPT") {
        send("resource", "script failed to load", target.src, 0, 0, "");
      } else if (tag === "LINK" && String(target.rel).toLowerCase() === "stylesheet") {
        send("resource", "style sheet failed to load", target.href, 0, 0, "");
      }
      return;
    }
    send("error", event.message, event.filename, event.lineno, event.colno, stackOf(event.error));
  }, true);
  window.addEventListener("unhandledrejection", function (event) {
    send("rejection", reasonText(event.reason), "", 0, 0, stackOf(event.reason));
  });
})();
)js";

}  // namespace

const std::string& page_errors_init_script() {
  static const std::string script(kScript);
  return script;
}

Plugin page_errors_plugin() {
  return Plugin{
      .name = std::string(kPageErrorsPluginName),
      .init_scripts = {page_errors_init_script()},
      .setup = {},
      .on_command = {},
  };
}

}  // namespace zuvo::hub::shell::diagnostics
