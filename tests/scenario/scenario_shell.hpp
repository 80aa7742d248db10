#pragma once
// In-process scenario harness: the real shell with the real application context and page, on a fixture
// question bank, in a window on the test's private display. Tests drive the page with JavaScript and
// answer its message boxes.
//
//   vexlora::scenario::ScenarioShell shell({.bank_sql = my_bank_sql});
//   ASSERT_TRUE(shell.ready()) << shell.failure();
//   shell.js("document.getElementById('btn-start-practice').click();");
//   ASSERT_TRUE(shell.wait_until("return document.querySelector('#screen-cbt.active') !== null;"));
//   EXPECT_EQ(shell.js("return document.getElementById('q-text').textContent;"), "...");
//
// Everything runs on the test's thread: the harness turns the GLib main loop while it waits.

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include "shell/application.hpp"
#include "shell/command_call.hpp"
#include "shell/gtk/app_state.hpp"

namespace vexlora::scenario {

// A limit against hangs only; no test asserts on how long anything takes.
inline constexpr std::chrono::milliseconds default_wait{20000};

struct ShellOptions {
  // SQL that builds the fixture bank at this process's bank path (DB_PATH) before start; empty leaves no
  // file there (the first command then creates an empty one).
  std::string bank_sql{};
  // Runs at document start in the top frame, after the bridge and before the page's own script: the place
  // for test seams such as a fake clock replacing setInterval.
  std::string before_page_script{};
  // The command handler behind the bridge; the real one unless a test watches the bridge itself.
  shell::CommandHandler command_handler = nullptr;
  // Changes the build's configuration record before the context is made from it, the way the build makes
  // its own: for a test of one setting.
  std::function<void(config::AppConfig&)> change_config = nullptr;
};

enum class BoxStyle { alert, confirm };
enum class BoxAnswer { ok, cancel, close };

struct SeenBox {
  BoxStyle style = BoxStyle::alert;
  std::string text;
};

// What the page wrote to its console, and what the harness saw go wrong in it.
struct PageMessage {
  std::string kind;  // "log", "info", "warn", "error", "debug", "uncaught", "rejection", "csp"
  std::string text;  // for "csp": "{directive} {blocked URI}"
};

// Gives this process its window environment (test_environment.hpp) and starts GTK on its private
// display, or says why it could not. Once per process, in main, before any window.
std::expected<void, std::string> start_gtk_on_private_display(int& argc, char**& argv);

class ScenarioShell {
 public:
  explicit ScenarioShell(ShellOptions options = {});
  ~ScenarioShell();
  ScenarioShell(const ScenarioShell&) = delete;
  ScenarioShell& operator=(const ScenarioShell&) = delete;

  // True once the page has loaded and its module has run; otherwise failure() says why.
  bool ready() const { return ready_; }
  const std::string& failure() const { return failure_; }

  // Runs `async_body` as the body of an async function in the page (it may await; its return value is the
  // result, as JSON; undefined becomes null). An exception or a rejected promise comes back as the error.
  std::expected<nlohmann::json, std::string> eval(std::string_view async_body);
  // eval, with a failed evaluation recorded as a test failure (and null returned).
  nlohmann::json js(std::string_view async_body);
  // Settles the promise that `expression` gives: {"status":"resolved","value":...} or
  // {"status":"rejected","reason":...} (an Error as its string form).
  nlohmann::json settle(std::string_view expression);

  // Turns the loop until the JavaScript body returns a truthy value (polled) or the limit passes.
  bool wait_until(std::string_view async_condition, std::chrono::milliseconds limit = default_wait);
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = default_wait);
  void pump_for(std::chrono::milliseconds time);

  // Message boxes that are open now, oldest first.
  std::vector<SeenBox> open_boxes() const;
  bool wait_for_boxes(std::size_t count, std::chrono::milliseconds limit = default_wait);
  // Answers the oldest open box; false when none is open.
  bool answer_box(BoxAnswer answer);

  // Requests that the web view made to the application's scheme since start.
  int scheme_requests() const { return scheme_requests_; }
  const std::vector<PageMessage>& page_messages() const { return messages_; }
  std::vector<std::string> csp_violations() const;

  // True when a fatal stop was carried out of a callback (the product would have ended with 101).
  bool stopped() const;

  shell::App& app() { return *app_; }
  WebKitWebView* view() const;
  GtkWindow* window() const;

 private:
  static std::expected<void, std::string> setup_hook(shell::App& app);
  static void on_resource(WebKitWebView*, WebKitWebResource*, WebKitURIRequest*, gpointer self);
  static void on_load(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void on_test_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);

  void start(ShellOptions options);

  shell::AppPtr app_;
  bool ready_ = false;
  bool load_finished_ = false;
  std::string failure_;
  int scheme_requests_ = 0;
  std::vector<PageMessage> messages_;
};

}  // namespace vexlora::scenario
