/*
 * Runs the real shell inside a test process and lets tests drive its page. The constructor builds
 * the application from the product's parts with the test's bank, configuration change and command
 * handler. It injects an observer script that posts console output, errors and policy violations
 * over a script message channel, then starts the app with the file-static `starting` set, so that
 * the static setup hook can attach load and resource watchers to this shell. Start-up turns the
 * GLib main loop until the page has loaded, its document is complete and the bridge object exists,
 * and only then sets ready. eval, wait_until, pump_until and the message-box helpers all iterate
 * the default main context on the calling thread until a condition holds or a GLib timeout flag is
 * set.
 */
#include "scenario/scenario_shell.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <utility>

#include "config/app_context.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/page_origin.hpp"
#include "startup/context_thread.hpp"
#include "startup/run.hpp"
#include "startup/setup_hook.hpp"
#include "support/bank_fixture.hpp"
#include "support/bank_path.hpp"
#include "scenario/test_environment.hpp"
#include "scenario/x_window_id.hpp"

namespace vexlora::scenario {
namespace {

using nlohmann::json;
using shell::gtk::GObjectPtr;
using shell::gtk::GCharsPtr;

// The handler name registered in start and the name observer_script reads from
// window.webkit.messageHandlers; the two spellings must stay the same.
constexpr std::string_view test_channel = "vexloraScenario";

// Forwards what the page writes to its console, its uncaught errors and its policy violations to the
// harness. Installed before the bridge's users, after the bridge itself.
constexpr std::string_view observer_script = R"JS((() => {
  const channel = window.webkit.messageHandlers.vexloraScenario;
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const text = (args) => args.map((a) => {
    if (typeof a === 'string') return a;
    if (a instanceof Error) return String(a);
    try { return stringify(a); } catch (_) { return String(a); }
  }).join(' ');
  for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[level].bind(console);
    console[level] = (...args) => {
      post(stringify({ kind: level, text: text(args) }));
      original(...args);
    };
  }
  window.addEventListener('error', (e) => post(stringify({ kind: 'uncaught', text: String(e.message) })));
  window.addEventListener('unhandledrejection',
                          (e) => post(stringify({ kind: 'rejection', text: text([e.reason]) })));
  document.addEventListener('securitypolicyviolation', (e) =>
    post(stringify({ kind: 'csp', text: e.effectiveDirective + ' ' + e.blockedURI })));
})();
)JS";

// Set only while shell::gtk::start_app runs in start, so that setup_hook, a static function with
// no user data, can find the shell being built; while it is null the hook attaches no watchers.
ScenarioShell* starting = nullptr;

// Shared by eval and on_eval_done through a heap-allocated shared_ptr passed to WebKit as user
// data, so the state outlives an eval that gave up on a timeout. The result starts as an error, so
// a state read before completion says "not finished".
struct EvalState {
  bool done = false;
  std::expected<json, std::string> result = std::unexpected(std::string("not finished"));
};

// The unique_ptr takes ownership of the heap holder, so it is deleted on every return path below.
void on_eval_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<EvalState>> holder{static_cast<std::shared_ptr<EvalState>*>(data)};
  EvalState& state = **holder;
  GError* error = nullptr;
  GObjectPtr<JSCValue> value{
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error)};
  // done is set before any branch, so pump_until in eval stops waiting whichever way the call
  // ended.
  state.done = true;
  if (error) {
    state.result = std::unexpected(std::string(error->message));
    g_error_free(error);
    return;
  }
  // A missing value or JavaScript undefined both become JSON null.
  if (!value || jsc_value_is_undefined(value.get())) {
    state.result = json(nullptr);
    return;
  }
  GCharsPtr text{jsc_value_to_json(value.get(), 0)};
  if (!text) {
    state.result = json(nullptr);
    return;
  }
  // Parsing with exceptions turned off yields a discarded value on bad text instead of throwing
  // out of a GLib callback.
  json parsed = json::parse(text.get(), nullptr, false);
  if (parsed.is_discarded())
    state.result = std::unexpected("result is not JSON: " + std::string(text.get()));
  else
    state.result = std::move(parsed);
}

// Sets the flag it was given and returns G_SOURCE_REMOVE, so GLib drops the source after it fires
// once; callers remove the timer themselves only while the flag is still false.
gboolean on_timeout(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

// Collects visible message dialogs among the toplevels; a dialog that has been hidden drops out
// even while its widget still exists.
std::vector<GtkMessageDialog*> message_dialogs() {
  std::vector<GtkMessageDialog*> found;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    auto* widget = GTK_WIDGET(item->data);
    if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget))
      found.push_back(GTK_MESSAGE_DIALOG(widget));
  }
  g_list_free(toplevels);
  // X ids are handed out in creation order, and a dialog gets its X window when it is shown.
  std::sort(found.begin(), found.end(), [](auto* a, auto* b) {
    return x_window_id(GTK_WIDGET(a)) < x_window_id(GTK_WIDGET(b));
  });
  return found;
}

}  // namespace

// The order is required: the environment sets DISPLAY to the private server before gtk_init_check
// reads it. gtk_init_check returns false instead of aborting when no display opens, and either
// failure comes back as text for main to print.
std::expected<void, std::string> start_gtk_on_private_display(int& argc, char**& argv) {
  if (auto prepared = test::prepare_window_environment(); !prepared)
    return std::unexpected("cannot prepare the window environment: " + prepared.error());
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = g_getenv("DISPLAY");
    // Names the DISPLAY value that was tried, or nothing when it is unset.
    return std::unexpected(std::string("GTK cannot open the display ") + (display ? display : ""));
  }
  return {};
}

// A FatalStop thrown during start becomes failure_, so the test sees ready() false and reads the
// reason; any other exception still leaves the constructor.
ScenarioShell::ScenarioShell(ShellOptions options) {
  try {
    start(std::move(options));
  } catch (const shell::FatalStop&) {
    failure_ = "a fatal stop during start-up (its report is on standard error)";
  }
}

ScenarioShell::~ScenarioShell() {
  // The product would have ended with exit code 101 here.
  if (stopped()) ADD_FAILURE() << "a fatal stop was carried out of a callback (its report is on standard error)";
  // The application, with its window and view, is released before the loop is turned, so the close
  // reaches the web processes during the 50 ms.
  app_.reset();
  // Let the web view's processes see the close before the next shell starts.
  pump_for(std::chrono::milliseconds(50));
}

void ScenarioShell::start(ShellOptions options) {
  // With empty bank_sql no file is made at this path.
  const std::string& bank = test::use_temp_bank_path();
  if (!options.bank_sql.empty()) {
    if (auto made = test::make_bank(bank, options.bank_sql); !made) {
      failure_ = made.error();
      return;
    }
  }

  // The product's own parts, with the hook swapped for the harness one (which still calls
  // setup_database_path); the command handler is replaced only when a test supplies one.
  StartupParts parts = product_parts();
  parts.setup_hook = setup_hook;
  if (options.command_handler) parts.command_handler = options.command_handler;
  shell::Builder builder = configure_builder(parts);
  config::AppContext context = create_context_on_thread(parts.build_context);
  // A changed copy of the configuration record replaces the whole context via build_context_from,
  // which keeps the first context's assets.
  if (options.change_config) {
    config::AppConfig changed = context.config;
    options.change_config(changed);
    context = config::build_context_from(std::move(changed), context.assets);
  }
  auto built = shell::build_app(std::move(builder), std::move(context));
  if (!built) {
    failure_ = "the application could not be built: " + built.error().debug_text;
    return;
  }
  app_ = std::move(*built);

  // The handler is registered and connected on the detailed signal before the page loads, so only
  // posts on this channel reach on_test_message and early console output is not lost.
  WebKitUserContentManager* ucm = app_->user_content.get();
  const std::string channel{test_channel};
  webkit_user_content_manager_register_script_message_handler(ucm, channel.c_str());
  g_signal_connect(ucm, ("script-message-received::" + channel).c_str(), G_CALLBACK(on_test_message), this);
  // The observer comes first in the one combined script, so the console is already wrapped when a
  // test's own seams run.
  std::string seams{observer_script};
  seams += options.before_page_script;
  WebKitUserScript* script =
      webkit_user_script_new(seams.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  // The content manager keeps its own reference, so this one can be dropped.
  webkit_user_script_unref(script);

  starting = this;
  shell::gtk::start_app(*app_);
  starting = nullptr;
  // No view means start_app opened no window, as happens when a setting is refused.
  if (!view()) {
    failure_ = "no window was created";
    return;
  }
  // pump_until also returns as soon as a fatal stop is recorded.
  if (!pump_until([&] { return load_finished_ || !failure_.empty(); })) {
    failure_ = "the page did not finish loading";
    return;
  }
  if (!failure_.empty()) return;
  // The module is deferred: it has run once the document is complete.
  if (!wait_until("return document.readyState === 'complete';")) {
    failure_ = "the page did not complete";
    return;
  }
  // typeof gives the string "object" only when the bridge exists; "undefined", any other string or
  // an eval error becomes the failure text.
  auto bridge = eval("return typeof window.__VEXLORA_BRIDGE__;");
  if (!bridge || *bridge != json("object")) {
    failure_ = "the page has no bridge: " + (bridge ? bridge->dump() : bridge.error());
    return;
  }
  ready_ = true;
}

// Runs inside start_app; the setup_database_path step runs whether or not a shell is starting.
std::expected<void, std::string> ScenarioShell::setup_hook(shell::App& app) {
  // The window and its web view exist, and the page has not started loading: the place to watch it.
  if (ScenarioShell* self = starting) {
    WebKitWebView* view = app.view;
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    // Also copies the page's console to standard output, where it shows in the test log.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    g_signal_connect(view, "resource-load-started", G_CALLBACK(on_resource), self);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), self);
  }
  return setup_database_path(app);
}

// Counts requests whose URI begins with the application scheme's name followed by a colon.
void ScenarioShell::on_resource(WebKitWebView*, WebKitWebResource*, WebKitURIRequest* request, gpointer self) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (uri && std::string_view(uri).starts_with(std::string(shell::app_scheme) + ":"))
    ++static_cast<ScenarioShell*>(self)->scheme_requests_;
}

void ScenarioShell::on_load(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<ScenarioShell*>(self)->load_finished_ = true;
}

// Posts that are not strings or do not parse to a JSON object are dropped; a missing or non-string
// field becomes an empty string.
void ScenarioShell::on_test_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  GCharsPtr text{jsc_value_to_string(value)};
  json message = json::parse(text.get(), nullptr, false);
  if (!message.is_object()) return;
  // Never throws: a page that posts something else here must not abort the test from inside WebKit.
  auto field = [&](const char* name) {
    auto it = message.find(name);
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  static_cast<ScenarioShell*>(self)->messages_.push_back(PageMessage{field("kind"), field("text")});
}

// WebKit wraps the body as an async function with no arguments and "vexlora-scenario" as its
// source URI; this call blocks by turning the loop for up to default_wait.
std::expected<json, std::string> ScenarioShell::eval(std::string_view async_body) {
  if (!view()) return std::unexpected(std::string("no web view"));
  auto state = std::make_shared<EvalState>();
  webkit_web_view_call_async_javascript_function(view(), async_body.data(), static_cast<gssize>(async_body.size()),
                                                 nullptr, nullptr, "vexlora-scenario", nullptr, on_eval_done,
                                                 new std::shared_ptr<EvalState>(state));
  if (!pump_until([&] { return state->done; })) return std::unexpected(std::string("evaluation did not finish"));
  return std::move(state->result);
}

// ADD_FAILURE is non-fatal, so the test goes on with null.
json ScenarioShell::js(std::string_view async_body) {
  auto result = eval(async_body);
  if (!result) {
    ADD_FAILURE() << "JavaScript failed: " << result.error() << "\n  in: " << async_body;
    return nullptr;
  }
  return std::move(*result);
}

// Wraps the expression so its promise settles inside the page; for example,
// settle("Promise.reject(new Error('x'))") gives {"status":"rejected","reason":"Error: x"}, while
// a non-Error reason is returned as it is.
json ScenarioShell::settle(std::string_view expression) {
  std::string body = "try { return { status: 'resolved', value: await (";
  body += expression;
  body += ") }; } catch (e) { return { status: 'rejected', reason: e instanceof Error ? String(e) : e }; }";
  return js(body);
}

// Each try is a full eval that turns the loop itself, then 10 ms pass before the next one. null,
// false, 0 and "" count as not met, and so does an eval error, so a condition that throws because
// an element is missing keeps being polled.
bool ScenarioShell::wait_until(std::string_view async_condition, std::chrono::milliseconds limit) {
  bool timed_out = false;
  guint timer = g_timeout_add(static_cast<guint>(limit.count()), on_timeout, &timed_out);
  bool met = false;
  while (!timed_out && !stopped()) {
    auto result = eval(async_condition);
    if (result && !result->is_null() && *result != json(false) && *result != json(0) && *result != json("")) {
      met = true;
      break;
    }
    pump_for(std::chrono::milliseconds(10));
  }
  // The flag lives on this stack frame, so a timer that has not fired must be removed before
  // returning.
  if (!timed_out) g_source_remove(timer);
  return met;
}

// The blocking iteration always wakes by the limit because the timer is a source; the result is
// done() re-checked, so a condition met at the last moment still counts.
bool ScenarioShell::pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  bool timed_out = false;
  guint timer = g_timeout_add(static_cast<guint>(limit.count()), on_timeout, &timed_out);
  while (!done() && !timed_out && !stopped()) g_main_context_iteration(nullptr, TRUE);
  if (!timed_out) g_source_remove(timer);
  return done();
}

// Turns the loop for at least `time`, with no check for a stop; the timer removes itself, so
// nothing is left to clean up.
void ScenarioShell::pump_for(std::chrono::milliseconds time) {
  bool passed = false;
  g_timeout_add(static_cast<guint>(time.count()), on_timeout, &passed);
  while (!passed) g_main_context_iteration(nullptr, TRUE);
}

// A question-type dialog is a confirm box, every other message type an alert; the text property is
// a copy, which is freed after use.
std::vector<SeenBox> ScenarioShell::open_boxes() const {
  std::vector<SeenBox> boxes;
  for (GtkMessageDialog* dialog : message_dialogs()) {
    GtkMessageType type = GTK_MESSAGE_OTHER;
    gchar* text = nullptr;
    g_object_get(dialog, "message-type", &type, "text", &text, nullptr);
    boxes.push_back(SeenBox{type == GTK_MESSAGE_QUESTION ? BoxStyle::confirm : BoxStyle::alert, text ? text : ""});
    g_free(text);
  }
  return boxes;
}

// More open boxes than `count` also satisfy the wait.
bool ScenarioShell::wait_for_boxes(std::size_t count, std::chrono::milliseconds limit) {
  return pump_until([&] { return message_dialogs().size() >= count; }, limit);
}

// Answers dialogs.front(), which message_dialogs sorts to be the oldest.
bool ScenarioShell::answer_box(BoxAnswer answer) {
  auto dialogs = message_dialogs();
  if (dialogs.empty()) return false;
  GtkMessageDialog* dialog = dialogs.front();
  switch (answer) {
    case BoxAnswer::ok:
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
      break;
    case BoxAnswer::cancel:
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
      break;
    case BoxAnswer::close:
      // What the window manager's close button does: a delete event, answered as "no choice".
      gtk_window_close(GTK_WINDOW(dialog));
      break;
  }
  // Waits until that dialog is no longer a visible message dialog; true is returned once the
  // response was sent, whatever this wait gives.
  pump_until([&] {
    auto now = message_dialogs();
    return std::find(now.begin(), now.end(), dialog) == now.end();
  });
  return true;
}

// Filters the recorded page messages down to those of kind "csp", in arrival order.
std::vector<std::string> ScenarioShell::csp_violations() const {
  std::vector<std::string> found;
  for (const auto& m : messages_)
    if (m.kind == "csp") found.push_back(m.text);
  return found;
}

// False when there is no application, for example after a start that failed to build.
bool ScenarioShell::stopped() const { return app_ && app_->stop != nullptr; }

WebKitWebView* ScenarioShell::view() const { return app_ ? app_->view : nullptr; }

// Null when start made no application or no window.
GtkWindow* ScenarioShell::window() const { return app_ && app_->window ? GTK_WINDOW(app_->window) : nullptr; }

}  // namespace vexlora::scenario
