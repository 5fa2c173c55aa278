// The floor of the start-up benchmark: the least a GTK window with a WebKitGTK view can do to run
// a page script. It serves one page and one module script from a custom scheme; the script posts
// one message, and the program writes "[floor] message received" to standard error when it
// arrives. It runs until its window is closed or it is killed.
//
//   startup_floor [--app-settings]
//
// --app-settings draws the way the application does (hardware acceleration policy "never"; no
// DMA-BUF renderer on a machine without a GPU render node), so that the floor differs from the
// application only in what the application adds itself. Without it WebKit's defaults apply.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

constexpr std::string_view PAGE =
    "<!doctype html><html><head><meta charset=\"UTF-8\"><title>floor</title>"
    "<script type=\"module\" src=\"/main.js\"></script></head><body></body></html>";
constexpr std::string_view SCRIPT = "window.webkit.messageHandlers.ipc.postMessage(\"ready\");\n";

void answer(WebKitURISchemeRequest* request, gpointer) {
    const bool script = std::strcmp(webkit_uri_scheme_request_get_path(request), "/main.js") == 0;
    const std::string_view body = script ? SCRIPT : PAGE;
    GInputStream* stream =
        g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()),
                                     script ? "text/javascript" : "text/html");
    g_object_unref(stream);
}

bool has_render_node() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().starts_with("renderD")) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    bool app_settings = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--app-settings") == 0) {
            app_settings = true;
        } else {
            std::fprintf(stderr, "usage: %s [--app-settings]\n", argv[0]);
            return 2;
        }
    }
    if (app_settings && !has_render_node()) setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    gtk_init(nullptr, nullptr);

    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "floor", answer, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), "floor");
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::ipc",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*) {
                         std::fputs("[floor] message received\n", stderr);
                         std::fflush(stderr);
                     }),
                     nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "ipc");

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, nullptr));
    if (app_settings)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 1040, 720);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(view, "floor://localhost/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
