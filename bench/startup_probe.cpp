// The program's own start-up with an observer of the page added, for the start-up and memory benchmarks:
//
//   startup_probe        (a copy of it beside a question bank named vexlora_full.db)
//
// Everything up to the home screen is the product's: the same process entry, start-up routine, plugins,
// context thread, window, page and command handler. The setup hook adds a script that watches the page and
// reports over a channel of its own once the JAMB subjects are listed and the statistics are drawn; the
// probe then prints "ready <ns> <subject options> <statistics cards>" (ready_signal.hpp). Its window closes
// when standard input ends, and the process ends with the product's exit code.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <string>

#include "ready_signal.hpp"
#include "shell/gtk/app_state.hpp"
#include "startup/process_entry.hpp"
#include "startup/run.hpp"
#include "startup/setup_hook.hpp"

namespace {

using namespace vexlora;

constexpr const char* probe_channel = "vexloraProbe";

// A mutation is the first moment the page's own script can have drawn something; checking on each one
// costs a few selector lookups.
constexpr const char* observer_script = R"JS((() => {
  const channel = window.webkit.messageHandlers.vexloraProbe;
  const count = (selector) => document.querySelectorAll(selector).length;
  const observer = new MutationObserver(() => {
    const subjects = count('#subject-select option');
    const cards = count('#stats-grid .stat-card');
    if (subjects > 1 && cards > 0) {
      observer.disconnect();
      channel.postMessage(subjects + ' ' + cards);
    }
  });
  observer.observe(document, { childList: true, subtree: true });
})();
)JS";

void on_probe_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  try {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    char* text = jsc_value_to_string(value);
    bench::announce_ready(text ? text : "");
    g_free(text);
  } catch (const std::exception&) {
    // Nothing here throws but allocation; the runner then sees no ready line and reports it.
  }
}

std::expected<void, std::string> probe_hook(shell::App& app) {
  WebKitUserContentManager* ucm = app.user_content.get();
  if (!webkit_user_content_manager_register_script_message_handler(ucm, probe_channel))
    return std::unexpected(std::string("the probe's channel is taken"));
  g_signal_connect(ucm, (std::string("script-message-received::") + probe_channel).c_str(),
                   G_CALLBACK(on_probe_message), nullptr);
  WebKitUserScript* script =
      webkit_user_script_new(observer_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  if (app.window) bench::close_at_end_of_input(GTK_WINDOW(app.window));
  return setup_database_path(app);
}

}  // namespace

int main() {
  return process_entry([] {
    StartupParts parts = product_parts();
    parts.setup_hook = probe_hook;
    run(parts);
  });
}
