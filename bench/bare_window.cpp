// The floor of the start-up and memory figures: the least a window of ours needs to show a page.
//
//   bare_window PAGE_BYTES
//
// A GTK window of 1200x800 with a web view that loads one static HTML page of exactly PAGE_BYTES bytes from
// a custom scheme, rendered as the program renders its page (no hardware acceleration). Prints "ready <ns>"
// (ready_signal.hpp) when the load has finished and closes its window when standard input ends.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "ready_signal.hpp"

namespace {

constexpr const char* scheme = "bare";
constexpr const char* page_url = "bare://localhost/index.html";

// Plain paragraphs, padded to the exact size with a trailing comment.
std::string make_page(std::size_t bytes) {
  const std::string head =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"UTF-8\"><title>Bare page</title></head>\n"
      "<body>\n";
  const std::string tail = "</body>\n</html>\n";
  const std::string paragraph =
      "<p>A plain paragraph of text that stands in for the content of a page: no style sheet, no script, "
      "nothing to fetch after the document itself.</p>\n";
  constexpr std::size_t comment = 8;  // "<!--" and "-->\n"
  std::string page = head;
  while (page.size() + paragraph.size() + tail.size() + comment <= bytes) page += paragraph;
  page += tail;
  if (page.size() >= bytes) return page;
  const std::size_t pad = bytes - page.size();
  page += pad >= comment ? "<!--" + std::string(pad - comment, ' ') + "-->\n" : std::string(pad, '\n');
  return page;
}

void on_request(WebKitURISchemeRequest* request, gpointer page) {
  auto* text = static_cast<const std::string*>(page);
  GBytes* bytes = g_bytes_new_static(text->data(), text->size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(text->size()));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, "text/html");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) vexlora::bench::announce_ready();
}

void on_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  std::fprintf(stderr, "bare_window: %s did not load: %s\n", uri, error ? error->message : "?");
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t bytes = 0;
  const char* arg = argc == 2 ? argv[1] : "";
  auto [end, ec] = std::from_chars(arg, arg + std::strlen(arg), bytes);
  if (argc != 2 || ec != std::errc() || *end != '\0' || bytes == 0) {
    std::fprintf(stderr, "usage: bare_window PAGE_BYTES\n");
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "bare_window: cannot open the display\n");
    return 1;
  }
  static const std::string page = make_page(bytes);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, scheme, on_request, const_cast<std::string*>(&page), nullptr);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(context);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_failed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);

  vexlora::bench::close_at_end_of_input(GTK_WINDOW(window));
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page_url);
  gtk_main();
  return 0;
}
