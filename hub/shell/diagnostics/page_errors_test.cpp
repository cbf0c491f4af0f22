#include "hub/shell/diagnostics/page_errors.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/temp_home.h"

namespace zuvo::hub::shell::diagnostics {
namespace {

using nlohmann::json;

// A page stand-in for the script: a window with listeners and the shell's
// bridge, which records every call and answers from a queue (true when empty).
constexpr const char* kHarness = R"js(
const script = require("fs").readFileSync(process.argv[2], "utf8");
const mode = process.argv[3];
const listeners = {};
const calls = [];
let answers = [];
globalThis.window = globalThis;
globalThis.addEventListener = (name, fn, capture) => { (listeners[name] ||= []).push({ fn, capture: !!capture }); };
if (mode !== "no-bridge") {
  globalThis.__ZUVO_SHELL__ = { invoke(name, args) {
    calls.push({ name, args });
    const a = answers.length ? answers.shift() : true;
    return a === "reject" ? Promise.reject(new Error("refused")) : Promise.resolve(a);
  } };
}
eval(script);
eval(script);
const fire = (name, event) => listeners[name].forEach((l) => l.fn(event));
const tick = () => new Promise((r) => setImmediate(r));
const element = (tagName, extra) => Object.assign({ nodeType: 1, tagName }, extra);
(async () => {
  if (mode === "main") {
    fire("error", { target: globalThis, message: "x".repeat(5000), filename: "http://zuvo.localhost/app.js",
                    lineno: 3.9, colno: -3, error: new TypeError("boom") });
    fire("error", { target: element("IMG", { src: "a.png" }) });
    fire("error", { target: element("LINK", { rel: "stylesheet", href: "http://zuvo.localhost/a.css" }) });
    fire("error", { target: element("script", { src: "http://zuvo.localhost/b.js" }) });
    fire("error", { target: element("LINK", { rel: "icon", href: "i.ico" }) });
    for (const reason of [new RangeError("r"), "plain", { message: "m", code: "E1" }, { message: "m2", code: 5 },
                          null, 42, undefined])
      fire("unhandledrejection", { reason });
    fire("error", { target: globalThis, message: 7, filename: null, lineno: NaN, colno: 1e12, error: null });
    await tick();
    answers = [false];
  } else if (mode === "failed-call") {
    answers = ["reject"];
  }
  fire("error", { target: globalThis, message: "first", filename: "", lineno: 1, colno: 1 });
  await tick(); await tick();
  fire("error", { target: globalThis, message: "after", filename: "", lineno: 1, colno: 1 });
  const seen = {};
  for (const [k, v] of Object.entries(listeners)) seen[k] = v.map((l) => l.capture);
  console.log(JSON.stringify({ listeners: seen, calls, flag: globalThis.__zuvoPageErrors === true }));
})();
)js";

class PageErrorsScript : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    std::ofstream(dir_.path() / "script.js") << page_errors_init_script();
    std::ofstream(dir_.path() / "harness.js") << kHarness;
  }
  // The script run in the page stand-in; the calls it made, the listeners it added.
  json run(const std::string& mode) {
    const std::string command = "node '" + (dir_.path() / "harness.js").string() + "' '" +
                                (dir_.path() / "script.js").string() + "' " + mode;
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return nullptr;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << out;
    return json::parse(out, nullptr, false);
  }
  testing::TempDir dir_;
};

json args(const char* kind, std::string message, const char* source, int line, int column, std::string stack) {
  return json{{"kind", kind},   {"message", std::move(message)}, {"source", source},
              {"line", line},   {"column", column},              {"stack", std::move(stack)}};
}

TEST_F(PageErrorsScript, SendsEachKindOfFailureWithItsValuesCutToSize) {
  const json out = run("main");
  ASSERT_TRUE(out.is_object());
  EXPECT_TRUE(out["flag"]);
  // Injected twice, listening once; errors in the capturing phase.
  EXPECT_EQ(out["listeners"], json::parse(R"({"error":[true],"unhandledrejection":[false]})"));

  const json& calls = out["calls"];
  ASSERT_EQ(calls.size(), 12u) << calls.dump(1);
  for (const json& call : calls) EXPECT_EQ(call["name"], "shell_page_error");
  const json& first = calls[0]["args"];
  EXPECT_EQ(first["message"].get<std::string>(), std::string(2000, 'x'));
  EXPECT_EQ(first["line"], 3);
  EXPECT_EQ(first["column"], 0);
  EXPECT_TRUE(first["stack"].get<std::string>().starts_with("TypeError: boom")) << first["stack"];

  // No call for the image or the icon link.
  EXPECT_EQ(calls[1]["args"], args("resource", "style sheet failed to load", "http://zuvo.localhost/a.css", 0, 0, ""));
  EXPECT_EQ(calls[2]["args"], args("resource", "script failed to load", "http://zuvo.localhost/b.js", 0, 0, ""));

  const char* rejections[] = {"RangeError: r", "plain", "E1: m", "m2", "non-error rejection (null)",
                              "non-error rejection (number)", "non-error rejection (undefined)"};
  for (std::size_t i = 0; i < std::size(rejections); ++i) {
    const json& a = calls[3 + i]["args"];
    EXPECT_EQ(a["kind"], "rejection");
    EXPECT_EQ(a["message"], rejections[i]);
    EXPECT_EQ(a["source"], "");
    EXPECT_EQ(a["line"], 0);
  }
  EXPECT_TRUE(calls[3]["args"]["stack"].get<std::string>().starts_with("RangeError: r"));

  // Values that are not texts or usable numbers.
  EXPECT_EQ(calls[10]["args"], args("error", "", "", 0, 2147483647, ""));
  // The answer false stops the page: "after" is never sent.
  EXPECT_EQ(calls[11]["args"]["message"], "first");
}

TEST_F(PageErrorsScript, AFailedCallStopsThePageAndAMissingBridgeSendsNothing) {
  const json failed = run("failed-call");
  ASSERT_EQ(failed["calls"].size(), 1u);
  EXPECT_EQ(failed["calls"][0]["args"]["message"], "first");
  const json quiet = run("no-bridge");
  EXPECT_TRUE(quiet["calls"].empty());
}

TEST(PageErrorsPlugin, CarriesTheScriptAndNoCommands) {
  const Plugin plugin = page_errors_plugin();
  EXPECT_EQ(plugin.name, "zuvo-page-errors");
  ASSERT_EQ(plugin.init_scripts.size(), 1u);
  EXPECT_EQ(plugin.init_scripts[0], page_errors_init_script());
  EXPECT_FALSE(plugin.on_command);
  EXPECT_FALSE(plugin.setup);
}

}  // namespace
}  // namespace zuvo::hub::shell::diagnostics
