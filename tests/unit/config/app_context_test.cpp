/*
 * Checks the AppContext that build_context assembles from the embedded assets: the product's names
 * and version, the one main window and its many flags, the content security policy with its
 * disabled features, and the opaque window icon. It also checks that the asset provider passed in
 * is the one kept. gtest builds a new fixture for each test, so every test reads a freshly built
 * context.
 */
#include "config/app_context.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ranges>

#include "config/embedded_assets.hpp"

namespace vexlora::config {
namespace {

class AppContextTest : public ::testing::Test {
 protected:
  AppContext context = build_context(embedded_assets());
};

TEST_F(AppContextTest, NamesTheProduct) {
  EXPECT_EQ(context.config.product_name, "Vexlora");
  EXPECT_EQ(context.config.version, "1.0.0");
  EXPECT_EQ(context.config.identifier, "com.vexlora.app");
  EXPECT_EQ(context.package.name, "Vexlora");
  EXPECT_EQ(context.package.package_name, "vexlora");
  // SemVer compares as a whole: major, minor and patch, then an empty pre-release and an empty
  // build part.
  EXPECT_EQ(context.package.version, (SemVer{1, 0, 0, "", ""}));
  EXPECT_FALSE(context.package.authors.empty());
  EXPECT_FALSE(context.package.description.empty());
}

TEST_F(AppContextTest, HasOneWindowMainOfTheRightShape) {
  ASSERT_EQ(context.config.windows.size(), 1u);
  const WindowConfig& window = context.config.windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_TRUE(window.create);
  // The title must start with "Vexlora - " and the next check needs something after it. The suffix
  // itself is left free, but it may not be empty.
  EXPECT_TRUE(window.title.starts_with("Vexlora - "));
  EXPECT_GT(window.title.size(), std::string_view{"Vexlora - "}.size());
  EXPECT_EQ(window.width, 1200);
  EXPECT_EQ(window.height, 800);
  EXPECT_EQ(window.min_width, 900);
  EXPECT_EQ(window.min_height, 650);
  // The unset optionals mean no maximum size and no fixed position; centring places the window
  // instead.
  EXPECT_FALSE(window.max_width.has_value());
  EXPECT_FALSE(window.max_height.has_value());
  EXPECT_FALSE(window.x.has_value());
  EXPECT_FALSE(window.y.has_value());
  EXPECT_TRUE(window.center);
  for (bool on : {window.resizable, window.maximizable, window.minimizable, window.closable, window.visible,
                  window.focus, window.focusable, window.decorations, window.shadow, window.drag_drop_enabled,
                  window.allow_link_preview, window.general_autofill_enabled}) {
    EXPECT_TRUE(on);
  }
  for (bool off : {window.fullscreen, window.maximized, window.transparent, window.always_on_top,
                   window.always_on_bottom, window.skip_taskbar, window.content_protected,
                   window.visible_on_all_workspaces, window.incognito, window.zoom_hotkeys_enabled,
                   window.browser_extensions_enabled, window.use_https_scheme, window.javascript_disabled}) {
    EXPECT_FALSE(off);
  }
  EXPECT_FALSE(window.theme.has_value());
  EXPECT_FALSE(window.user_agent.has_value());
  EXPECT_FALSE(window.data_directory.has_value());
  EXPECT_FALSE(window.devtools.has_value());
}

TEST_F(AppContextTest, CarriesThePolicyAndNoExtraPowers) {
  EXPECT_EQ(context.config.content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline'; "
            "connect-src 'self'");
  EXPECT_TRUE(context.config.add_hashes_to_policy);
  EXPECT_FALSE(context.config.freeze_prototype);
  EXPECT_FALSE(context.config.global_page_interface);
  EXPECT_FALSE(context.config.local_file_protocol);
  EXPECT_FALSE(context.config.tray_icon);
  EXPECT_TRUE(context.config.capabilities.empty());
  EXPECT_TRUE(context.config.extra_headers.empty());
}

TEST_F(AppContextTest, CarriesTheOpaqueWindowIcon) {
  static_assert(WindowIcon::width == 16 && WindowIcon::height == 16);
  // 16 by 16 pixels at four RGBA bytes each gives 1024 bytes.
  ASSERT_EQ(context.default_window_icon.rgba.size(), 1024u);
  EXPECT_TRUE(std::ranges::equal(context.default_window_icon.rgba, embedded_window_icon()));
  // Index 3, then every fourth byte, is the alpha byte of each pixel; byte 7, for example, is
  // pixel 7 / 4 = 1.
  for (std::size_t alpha = 3; alpha < context.default_window_icon.rgba.size(); alpha += 4) {
    EXPECT_EQ(context.default_window_icon.rgba[alpha], 255) << "pixel " << alpha / 4;
  }
}

TEST_F(AppContextTest, KeepsTheProviderItWasGiven) {
  // Both listings are walked in step by index, so the two must list entries in the same order.
  const auto kept = shell::list_assets(context.assets);
  const auto given = shell::list_assets(embedded_assets());
  ASSERT_EQ(kept.size(), given.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].key, given[i].key);
    // Data pointers are compared, not contents. This passes only if both listings view the same
    // compressed bytes, so a context that copied the assets would fail.
    EXPECT_EQ(kept[i].brotli.data(), given[i].brotli.data());
  }
}

}  // namespace
}  // namespace vexlora::config
