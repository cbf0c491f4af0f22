#include "hub/context/app_context.h"

#include <gtest/gtest.h>

#include "base/named_thread.h"
#include "hub/context/call_check.h"
#include "hub/context/content_security_policy.h"

namespace zuvo::hub::context {
namespace {

TEST(AppConfiguration, MainWindowRecord) {
  const auto config = build_app_configuration();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->identifier, "com.kemulan.zuvo");
  EXPECT_EQ(config->product_name, "Zuvo");
  EXPECT_EQ(config->version, "0.11.51");
  ASSERT_EQ(config->windows.size(), 1u);
  const shell::WindowConfig& w = config->windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Zuvo");
  EXPECT_EQ(w.width, 1180);
  EXPECT_EQ(w.height, 760);
  EXPECT_EQ(w.min_width, 760);
  EXPECT_EQ(w.min_height, 520);
  EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);
  EXPECT_TRUE(w.create);
  EXPECT_FALSE(w.visible);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.transparent);
  EXPECT_TRUE(w.shadow);
  EXPECT_EQ(w.window_effect, "mica");
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_TRUE(w.focus && w.drag_drop_enabled);
  EXPECT_FALSE(w.center || w.always_on_top || w.skip_taskbar || w.zoom_hotkeys_enabled);
  EXPECT_FALSE(w.use_https_scheme);
  EXPECT_FALSE(w.theme);
  EXPECT_FALSE(w.additional_browser_args);

  EXPECT_EQ(config->front_end_dist, "../dist");
  EXPECT_EQ(config->development_url, "http://localhost:1420/");
  EXPECT_TRUE(config->plugin_settings.empty());
  EXPECT_FALSE(config->security.freeze_prototype);
  EXPECT_FALSE(config->global_shell_api);
  EXPECT_EQ(config->bundle.icons, std::vector<std::string>{"icons/icon.ico"});
  EXPECT_EQ(config->bundle.external_programs,
            std::vector<std::string>{"target/release-build/zuvo-mcp"});

  const auto shell_config = to_shell_config(*config);
  EXPECT_EQ(shell_config.info.identifier, "com.kemulan.zuvo");
  ASSERT_EQ(shell_config.windows.size(), 1u);
  EXPECT_EQ(shell_config.windows[0].min_width, 760);
}

TEST(ContentSecurityPolicy, PageHashesJoinTheScriptDirective) {
  const std::string_view hashes[] = {"'sha256-a'", "'sha256-b'"};
  EXPECT_EQ(policy_with_page_hashes("default-src 'self'; script-src 'self'; img-src 'self'", hashes),
            "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'; img-src 'self'");
  EXPECT_EQ(policy_with_page_hashes("Script-Src 'self'", hashes), "Script-Src 'self' 'sha256-a' 'sha256-b'");
  EXPECT_EQ(policy_with_page_hashes("default-src 'self'; script-src-elem 'self'", hashes),
            "default-src 'self'; script-src-elem 'self'");
  const std::string served = policy_with_page_hashes(kContentSecurityPolicy, hashes);
  EXPECT_NE(served.find("script-src 'self' 'sha256-a' 'sha256-b';"), std::string::npos);
  EXPECT_EQ(served.find("unsafe-eval"), std::string::npos);
  EXPECT_EQ(build_app_configuration()->security.csp, std::string(kContentSecurityPolicy));
}

TEST(SemanticVersion, ParsesStrictly) {
  const auto v = parse_semantic_version("0.11.51");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (SemanticVersion{0, 11, 51, "", ""}));
  EXPECT_EQ(*parse_semantic_version("1.2.3-beta.1+build.5"), (SemanticVersion{1, 2, 3, "beta.1", "build.5"}));
  for (std::string_view bad : {"", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+",
                               "1.2.x", " 1.2.3", "1.2.3-a..b", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
  }
}

TEST(DefaultWindowIcon, ConvertsTheResourceOrGoesWithout) {
  // Two pixels, BGRA with no alpha at all: alpha comes from the mask.
  IconBitmaps icon{.width = 2, .height = 1, .color_bgra = std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 0},
                   .mask = {0, 1}};
  auto image = image_from_icon(icon);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->rgba, (std::vector<std::uint8_t>{3, 2, 1, 255, 6, 5, 4, 0}));

  icon.color_bgra = std::vector<std::uint8_t>{1, 2, 3, 9, 4, 5, 6, 0};  // has its own alpha
  EXPECT_EQ(image_from_icon(icon)->rgba, (std::vector<std::uint8_t>{3, 2, 1, 9, 6, 5, 4, 0}));

  icon.color_bgra.reset();
  EXPECT_EQ(image_from_icon(icon).error().message, "monochrome icons are not supported");

  std::uint32_t asked = 0;
  const IconResourceLoader loader = [&](std::uint32_t id, std::uint32_t size) -> base::Result<IconBitmaps> {
    EXPECT_EQ(id, 32512u);
    asked = size;
    return IconBitmaps{.width = 1, .height = 1, .color_bgra = std::vector<std::uint8_t>{0, 0, 0, 0}, .mask = {0}};
  };
  EXPECT_TRUE(load_default_window_icon(loader, 0, -3));
  EXPECT_EQ(asked, 32u);
  EXPECT_TRUE(load_default_window_icon(loader, 48, 48));
  EXPECT_EQ(asked, 48u);
  EXPECT_FALSE(load_default_window_icon(program_icon_resource(), 32, 32));
}

// What start-up does: build on a thread of its own with an 8 MiB stack and take the result.
base::Result<AppContext> build_on_context_thread(const IconResourceLoader& icon) {
  std::optional<base::Result<AppContext>> built;
  auto thread = base::NamedThread::spawn(
      std::string(kContextThreadName), [&] { built.emplace(generate_app_context(EmbeddedAssetStore(), icon)); },
      base::ThreadOptions{.stack_size = kContextThreadStackSize});
  EXPECT_TRUE(thread);
  if (!thread) return base::fail("thread_start_failed");
  EXPECT_TRUE(thread->join());
  EXPECT_TRUE(built);
  return std::move(*built);
}

TEST(AppContext, BuildsOnAnEightMebibyteThread) {
  const auto context = build_on_context_thread(program_icon_resource());
  ASSERT_TRUE(context) << context.error().message;
  EXPECT_EQ(context->config.identifier, "com.kemulan.zuvo");
  EXPECT_EQ(context->package_info.name, context->config.product_name);
  EXPECT_EQ(context->package_info.version, (SemanticVersion{0, 11, 51, "", ""}));
  EXPECT_EQ(context->package_info.authors, "Kemulan Labs");
  EXPECT_EQ(context->package_info.description, "Zuvo Hub for Windows");
  EXPECT_EQ(context->package_info.package_name, "zuvo-hub-windows");
  EXPECT_FALSE(context->app_icon || context->tray_icon || context->extra_page_scripts);
  EXPECT_FALSE(context->default_window_icon);  // this platform's program has no icon resource

  const auto& authority = context->authority;
  EXPECT_EQ(authority.catalogue().size(), 11u);
  EXPECT_EQ(authority.allowed_commands().size(), 96u);
  EXPECT_TRUE(authority.denied_commands().empty());
  EXPECT_TRUE(authority.command_scopes().empty());
  EXPECT_TRUE(authority.global_scopes().empty());
  EXPECT_FALSE(authority.has_app_manifest());
  const OriginRules rules;
  const std::string page = "http://zuvo.localhost/index.html";
  EXPECT_EQ(call_refusal(authority, rules, "main", page, "plugin:window|close"), std::nullopt);
  EXPECT_EQ(call_refusal(authority, rules, "main", page, "plugin:log|log"),
            "Command plugin:log|log not allowed by ACL");
  EXPECT_EQ(call_refusal(authority, rules, "main", "https://example.test/", "meetings_list"),
            "Command meetings_list not allowed by ACL");

  ASSERT_TRUE(context->assets);
  EXPECT_TRUE(context->assets->read("/l10n/en.json"));
}

TEST(AppContext, CarriesTheIconWhenTheResourceLoads) {
  const IconResourceLoader loader = [](std::uint32_t, std::uint32_t size) -> base::Result<IconBitmaps> {
    return IconBitmaps{.width = size, .height = size,
                       .color_bgra = std::vector<std::uint8_t>(std::size_t{size} * size * 4, 0x80),
                       .mask = std::vector<std::uint8_t>(std::size_t{size} * size, 0)};
  };
  const auto context = build_on_context_thread(loader);
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->default_window_icon);
  EXPECT_EQ(context->default_window_icon->width, 32u);
  EXPECT_EQ(context->default_window_icon->rgba.size(), 32u * 32u * 4u);
}

}  // namespace
}  // namespace zuvo::hub::context
