#include "shell/gtk/message_dialog.hpp"

#include <utility>

#include "shell/gtk/callback_guard.hpp"

namespace vexlora::shell::gtk {
namespace {

struct OpenBox {
  App* app;
  MessageBoxAnswer answer;
};

void free_box(gpointer data, GClosure*) { delete static_cast<OpenBox*>(data); }

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto& box = *static_cast<OpenBox*>(data);
  guarded(*box.app, [&] {
    // OK is the only yes; Cancel and a box closed without a choice (GTK_RESPONSE_DELETE_EVENT) are no.
    if (auto answer = std::exchange(box.answer, nullptr)) answer(response == GTK_RESPONSE_OK);
  });
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void present_message_box(App& app, const MessageBoxRequest& request, MessageBoxAnswer answer) {
  if (!app.window) {
    answer(std::unexpected(std::string("no window to show the message box in")));
    return;
  }
  const bool confirm = request.style == MessageBoxStyle::confirm;
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(app.window), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
      request.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(GTK_WINDOW(app.window)));
  // Freed with the handler, also when the dialog goes down with its window before any response.
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), new OpenBox{&app, std::move(answer)},
                        free_box, GConnectFlags{});
  gtk_widget_show(dialog);
}

}  // namespace vexlora::shell::gtk
