// Window settings of the configuration record that GTK or WebKitGTK shows: each through a context with one
// value changed, beside the build's own value.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "scenario/scenario_shell.hpp"
#include "scenario/setting_case.hpp"
#include "scenario/test_environment.hpp"
#include "scenario/x_properties.hpp"

namespace {

using nlohmann::json;
using vexlora::config::AppConfig;
using vexlora::config::WindowConfig;
using vexlora::scenario::ScenarioShell;
using vexlora::scenario::ShellOptions;

using WindowChange = std::function<void(WindowConfig&)>;

// A null change leaves the record as built, which is how the AsBuilt cases pass nullptr; otherwise
// it is applied to the record's first window, and at(0) throws when there is none.
ShellOptions changing_window(const WindowChange& change) {
  return ShellOptions{.change_config = [change](AppConfig& config) {
    if (change) change(config.windows.at(0));
  }};
}

template <typename Expected>
using Case = vexlora::scenario::SettingCase<WindowConfig, Expected>;
using vexlora::scenario::case_name;

// _MOTIF_WM_HINTS functions: 1 is "all", further bits are what the window manager should not offer.
constexpr unsigned long all = 0x01, minimize = 0x08, maximize = 0x10, close = 0x20;

// The expected value is the _MOTIF_WM_HINTS functions field, or nullopt when the window carries no
// such hint.
class WindowFunctions : public testing::TestWithParam<Case<std::optional<unsigned long>>> {};

TEST_P(WindowFunctions, TellTheWindowManagerWhatToOffer) {
  ScenarioShell shell{changing_window(GetParam().change)};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  EXPECT_EQ(vexlora::scenario::motif_functions(GTK_WIDGET(shell.window())), GetParam().expected);
}

// For example, NotMaximizable expects all | maximize, 0x01 | 0x10 = 0x11; NoneOfThem expects 0x01
// | 0x08 | 0x10 | 0x20 = 0x39.
INSTANTIATE_TEST_SUITE_P(
    Settings, WindowFunctions,
    testing::Values(
        // Everything is offered, so the window carries no hint at all.
        Case<std::optional<unsigned long>>{"AsBuilt", nullptr, std::nullopt},
        Case<std::optional<unsigned long>>{"NotMaximizable", [](WindowConfig& w) { w.maximizable = false; },
                                           all | maximize},
        Case<std::optional<unsigned long>>{"NotMinimizable", [](WindowConfig& w) { w.minimizable = false; },
                                           all | minimize},
        Case<std::optional<unsigned long>>{"NotClosable", [](WindowConfig& w) { w.closable = false; }, all | close},
        // Closing is withheld by GTK itself; the other two must not undo it.
        Case<std::optional<unsigned long>>{"NoneOfThem",
                                           [](WindowConfig& w) {
                                             w.maximizable = false;
                                             w.minimizable = false;
                                             w.closable = false;
                                           },
                                           all | minimize | maximize | close}),
    case_name);

// The view accepts drops only if it has a drag destination target list; without one the list is
// null.
class DropSite : public testing::TestWithParam<Case<bool>> {};

TEST_P(DropSite, IsOnTheViewOnlyWhenDropsAreEnabled) {
  ScenarioShell shell{changing_window(GetParam().change)};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  const bool accepts = gtk_drag_dest_get_target_list(GTK_WIDGET(shell.view())) != nullptr;
  EXPECT_EQ(accepts, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, DropSite,
                         testing::Values(Case<bool>{"AsBuilt", nullptr, true},
                                         Case<bool>{"Disabled", [](WindowConfig& w) { w.drag_drop_enabled = false; },
                                                    false}),
                         case_name);

// A key press as the display would deliver it to the window.
void press(GtkWindow* window, guint keyval, GdkModifierType state) {
  // Builds the key event GDK would deliver, then dispatches it through gtk_main_do_event, so the
  // zoom level can be read right after each press.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  // The extra reference belongs to the event and is dropped again by gdk_event_free.
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = state;
  event->key.keyval = keyval;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // Uses the first keymap entry for the keyval; with no entry the hardware keycode stays 0.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0)
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  // The event is given the default seat's keyboard as its device.
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

constexpr auto ctrl = GDK_CONTROL_MASK;

// As built, Ctrl with plus, minus and 0 must reach the page as ordinary keys and leave the zoom at
// 1.0.
TEST(ZoomKeys, AreNotBoundAsBuiltAndReachThePage) {
  ScenarioShell shell;
  ASSERT_TRUE(shell.ready()) << shell.failure();
  shell.js(R"JS(
    window.keysSeen = [];
    window.addEventListener('keydown', (e) => window.keysSeen.push((e.ctrlKey ? 'Ctrl+' : '') + e.key));
    return null;
  )JS");
  // Focus on the view makes the window pass the key events to it.
  gtk_widget_grab_focus(GTK_WIDGET(shell.view()));
  for (guint key : {GDK_KEY_plus, GDK_KEY_minus, GDK_KEY_0}) press(shell.window(), key, ctrl);
  // The keydown handler runs in the web process, so the page's count is polled; on failure the
  // keys it saw are printed.
  EXPECT_TRUE(shell.wait_until("return window.keysSeen.length === 3;")) << shell.js("return window.keysSeen;");
  EXPECT_EQ(webkit_web_view_get_zoom_level(shell.view()), 1.0);
}

// Each press is checked at once. From 1.0, Ctrl+Shift+plus gives 1.1, Ctrl+equal 1.25 and
// Ctrl+KP_Add 1.5; plus without Ctrl, or with Ctrl and Alt, leaves 0.9 unchanged, and Ctrl+KP_0
// resets to 1.0.
TEST(ZoomKeys, WhenEnabledStepThePageInAndOutAndBack) {
  ScenarioShell shell{changing_window([](WindowConfig& w) { w.zoom_hotkeys_enabled = true; })};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  struct Step {
    guint key;
    GdkModifierType state;
    double level;
  };
  const std::vector<Step> steps = {
      {GDK_KEY_plus, static_cast<GdkModifierType>(ctrl | GDK_SHIFT_MASK), 1.1},
      {GDK_KEY_equal, ctrl, 1.25},
      {GDK_KEY_KP_Add, ctrl, 1.5},
      {GDK_KEY_minus, ctrl, 1.25},
      {GDK_KEY_0, ctrl, 1.0},
      {GDK_KEY_KP_Subtract, ctrl, 0.9},
      {GDK_KEY_plus, static_cast<GdkModifierType>(0), 0.9},  // without Ctrl: the page's key
      {GDK_KEY_plus, static_cast<GdkModifierType>(ctrl | GDK_MOD1_MASK), 0.9},
      {GDK_KEY_KP_0, ctrl, 1.0},
  };
  for (const Step& step : steps) {
    press(shell.window(), step.key, step.state);
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(shell.view()), step.level)
        << gdk_keyval_name(step.key) << " with state " << step.state;
  }
  // Twenty presses are more than enough to reach either end, so the level is expected to stop at
  // 0.25 and at 5.0 rather than pass them.
  for (int i = 0; i < 20; ++i) press(shell.window(), GDK_KEY_minus, ctrl);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(shell.view()), 0.25);
  for (int i = 0; i < 20; ++i) press(shell.window(), GDK_KEY_plus, ctrl);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(shell.view()), 5.0);
}

class Theme : public testing::TestWithParam<Case<bool>> {};

TEST_P(Theme, IsWhatThePageSeesAsItsColourScheme) {
  ScenarioShell shell{changing_window(GetParam().change)};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  // The media query's boolean comes back as JSON and is compared to the case's bool.
  EXPECT_EQ(shell.js("return matchMedia('(prefers-color-scheme: dark)').matches;"), GetParam().expected);
}

// The test display has no desktop settings, so following the system means light.
INSTANTIATE_TEST_SUITE_P(Settings, Theme,
                         testing::Values(Case<bool>{"AsBuilt", nullptr, false},
                                         Case<bool>{"Dark", [](WindowConfig& w) { w.theme = "dark"; }, true},
                                         Case<bool>{"Light", [](WindowConfig& w) { w.theme = "light"; }, false}),
                         case_name);

// The colour the view reports, and whether the window should use the screen's RGBA visual.
struct Background {
  std::string colour;  // as the view reports it, "r g b a" in 0..255
  bool rgba_window;
};

// Maps each channel from 0..1 to 0..255 with rounding; an alpha of 0.5 gives 0.5 * 255 + 0.5 =
// 128.0, so "128", the Rgba case's expectation.
std::string colour_text(const GdkRGBA& c) {
  auto byte = [](double v) { return std::to_string(static_cast<int>(v * 255 + 0.5)); };
  return byte(c.red) + " " + byte(c.green) + " " + byte(c.blue) + " " + byte(c.alpha);
}

class BackgroundColour : public testing::TestWithParam<Case<Background>> {};

TEST_P(BackgroundColour, IsTheViewsColourBeforeThePagePaints) {
  ScenarioShell shell{changing_window(GetParam().change)};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  GdkRGBA colour{};
  webkit_web_view_get_background_color(shell.view(), &colour);
  EXPECT_EQ(colour_text(colour), GetParam().expected.colour);

  GtkWidget* window = GTK_WIDGET(shell.window());
  GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
  // The skip applies only when an RGBA window is expected; without such a visual the opaque cases
  // still pass, because the left side of the check is then false.
  if (GetParam().expected.rgba_window && !rgba) GTEST_SKIP() << "the test display offers no visual with alpha";
  EXPECT_EQ(rgba && gtk_widget_get_visual(window) == rgba, GetParam().expected.rgba_window);
}

// For the Hex case, #204060 reads as 0x20, 0x40 and 0x60, so "32 64 96" with full alpha; a
// transparent window reports all zeros even when a colour is also set.
INSTANTIATE_TEST_SUITE_P(
    Settings, BackgroundColour,
    testing::Values(
        // WebKit's own: opaque white.
        Case<Background>{"AsBuilt", nullptr, {"255 255 255 255", false}},
        Case<Background>{"Hex", [](WindowConfig& w) { w.background_color = "#204060"; }, {"32 64 96 255", false}},
        Case<Background>{"Rgba", [](WindowConfig& w) { w.background_color = "rgba(10,20,30,0.5)"; },
                         {"10 20 30 128", false}},
        Case<Background>{"Transparent", [](WindowConfig& w) { w.transparent = true; }, {"0 0 0 0", true}},
        Case<Background>{"TransparentOverAColour",
                         [](WindowConfig& w) {
                           w.transparent = true;
                           w.background_color = "#204060";
                         },
                         {"0 0 0 0", true}}),
    case_name);

class WindowClass : public testing::TestWithParam<Case<std::string>> {};

TEST_P(WindowClass, NamesTheWindowForTheWindowManager) {
  // As built, GDK makes the class from the program name ("Vexlora" for the product), here the test's.
  std::string expected = GetParam().expected;
  // An empty expectation means the as-built class: the program name with its first letter in upper
  // case, so a program name of abc gives Abc.
  if (expected.empty()) {
    expected = g_get_prgname();
    expected[0] = g_ascii_toupper(expected[0]);
  }
  ScenarioShell shell{changing_window(GetParam().change)};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  EXPECT_EQ(vexlora::scenario::wm_class_name(GTK_WIDGET(shell.window())), expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, WindowClass,
                         testing::Values(Case<std::string>{"AsBuilt", nullptr, ""},
                                         Case<std::string>{"Configured",
                                                           [](WindowConfig& w) { w.window_classname = "CbtTutor"; },
                                                           "CbtTutor"}),
                         case_name);

std::string base_data_directory(ScenarioShell& shell) {
  WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(shell.app().web_context.get());
  const char* folder = webkit_website_data_manager_get_base_data_directory(data);
  // Empty when WebKit reports no base directory.
  return folder ? folder : "";
}

// The inner block destroys the first shell, with its closing pump, before the second one starts.
// The as-built shell must neither use nor create the folder.
TEST(DataDirectory, AsBuiltIsTheWebViewsDefaultAndConfiguredIsTheFolderGiven) {
  const std::string folder = vexlora::test::window_environment_root() + "/view-data";
  {
    ScenarioShell shell;
    ASSERT_TRUE(shell.ready()) << shell.failure();
    EXPECT_NE(base_data_directory(shell), folder);
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
  ScenarioShell shell{changing_window([&](WindowConfig& w) { w.data_directory = folder; })};
  ASSERT_TRUE(shell.ready()) << shell.failure();
  EXPECT_EQ(base_data_directory(shell), folder);
  // Page storage lands there.
  shell.js("localStorage.setItem('seen', '1'); return null;");
  // localStorage is written asynchronously, so the loop is turned until a localstorage entry
  // appears; on failure the folder's contents are listed.
  EXPECT_TRUE(shell.pump_until([&] { return std::filesystem::exists(folder + "/localstorage"); }))
      << "folder holds: " << [&] {
           std::string names;
           if (std::filesystem::exists(folder))
             for (const auto& entry : std::filesystem::directory_iterator(folder)) names += entry.path().string() + " ";
           return names;
         }();
}

// Each refused setting must leave the shell not ready, with no window, and the reason must appear
// on standard error after "Failed to setup app: ".
TEST(Refusals, ASettingTheShellCannotHonourStopsTheStartWithItsReason) {
  struct Refusal {
    WindowChange change;
    std::string reason;
  };
  const std::vector<Refusal> refusals = {
      {[](WindowConfig& w) { w.theme = "sepia"; }, "window main: unknown theme sepia"},
      {[](WindowConfig& w) { w.background_color = "#12345"; }, "window main: invalid background colour #12345"},
      {[](WindowConfig& w) { w.proxy_url = "not a url"; }, "window main: invalid proxy URL not a url"},
      {[](WindowConfig& w) { w.parent = "other"; },
       "window main: its parent other is not open: the shell opens one window"},
  };
  for (const Refusal& refusal : refusals) {
    // The shell is built and destroyed inside the capture, so output from start-up and from the
    // destructor are both in the log.
    testing::internal::CaptureStderr();
    bool ready = false;
    {
      ScenarioShell shell{changing_window(refusal.change)};
      ready = shell.ready();
      EXPECT_EQ(shell.window(), nullptr);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ready) << refusal.reason;
    EXPECT_NE(log.find("Failed to setup app: " + refusal.reason), std::string::npos) << log;
  }
}

}  // namespace
