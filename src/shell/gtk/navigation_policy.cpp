#include "shell/gtk/navigation_policy.hpp"

#include <utility>

#include "shell/gtk/callback_guard.hpp"

namespace vexlora::shell::gtk {
namespace {

// Every navigation of the main frame or of a sub-frame comes here first; only the one the shell allowed goes
// on. The page never navigates itself, so refusing the rest loses nothing it needs.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  App& app = *static_cast<App*>(data);
  gboolean decided = FALSE;
  guarded(app, [&] {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      decided = TRUE;
      return;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri && !app.allowed_navigation.empty() && app.allowed_navigation == uri) {
      app.allowed_navigation.clear();
      return;
    }
    webkit_policy_decision_ignore(decision);
    decided = TRUE;
  });
  return decided;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void keep_view_on_its_page(App& app, WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &app);
  g_signal_connect(view, "create", G_CALLBACK(on_create), &app);
}

void allow_navigation(App& app, std::string uri) { app.allowed_navigation = std::move(uri); }

void load_page(App& app, const std::string& uri) {
  allow_navigation(app, uri);
  webkit_web_view_load_uri(app.view, uri.c_str());
}

}  // namespace vexlora::shell::gtk
