// The floor of the start-up benchmark: the least a GTK window with a WebKitGTK view can do to run
// a page script. It serves one page and one module script from a custom scheme; the script posts
// one message, and the program writes "[floor] message received" to standard error when it
// arrives. It runs until its window is closed or it is killed.
//
//   startup_floor [--app-settings] [--front-end DIR]
//
// --app-settings draws the way the application does (hardware acceleration policy "never"; no
// DMA-BUF renderer on a machine without a GPU render node; the document-viewer cache model), so
// that the floor differs from the application only in what the application adds itself. Without it
// WebKit's defaults apply.
// --front-end serves the built front end from DIR (ui/dist) instead of the one-line page, with a
// bridge object that only posts each call; the program writes "[floor] render called" when the
// front end's "render called" line arrives.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view PAGE =
    "<!doctype html><html><head><meta charset=\"UTF-8\"><title>floor</title>"
    "<script type=\"module\" src=\"/main.js\"></script></head><body></body></html>";
constexpr std::string_view SCRIPT = "window.webkit.messageHandlers.ipc.postMessage(\"ready\");\n";

// The least of the application's bridge that the front end needs to boot: each call is posted.
constexpr const char* BRIDGE =
    "window.__HUB_IPC__ = { invoke(cmd, args) {"
    " window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd, args }));"
    " return new Promise(() => {}); }, transformCallback() { return 0; }, runCallback() {} };";

const char* front_end_dir = nullptr;

const char* content_type(std::string_view path) {
    if (path.ends_with(".js")) return "text/javascript";
    if (path.ends_with(".css")) return "text/css";
    if (path.ends_with(".svg")) return "image/svg+xml";
    if (path.ends_with(".png")) return "image/png";
    if (path.ends_with(".woff2")) return "font/woff2";
    return "text/html";
}

void answer_from_folder(WebKitURISchemeRequest* request) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path == "/" || path.empty()) path = "/index.html";
    gchar* bytes = nullptr;
    gsize size = 0;
    const std::string file = std::string(front_end_dir) + path;
    if (path.find("..") != std::string::npos ||
        !g_file_get_contents(file.c_str(), &bytes, &size, nullptr)) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream =
        g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(size), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size),
                                     content_type(path));
    g_object_unref(stream);
}

void answer(WebKitURISchemeRequest* request, gpointer) {
    if (front_end_dir) return answer_from_folder(request);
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
        } else if (std::strcmp(argv[i], "--front-end") == 0 && i + 1 < argc) {
            front_end_dir = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--app-settings] [--front-end DIR]\n", argv[0]);
            return 2;
        }
    }
    if (app_settings && !has_render_node()) setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    gtk_init(nullptr, nullptr);

    WebKitWebContext* context = webkit_web_context_new();
    if (app_settings)
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(context, "floor", answer, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), "floor");
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(
        content, "script-message-received::ipc",
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* message) {
            if (!front_end_dir) {
                std::fputs("[floor] message received\n", stderr);
            } else {
                gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
                if (std::strstr(text, "render called"))
                    std::fputs("[floor] render called\n", stderr);
                g_free(text);
            }
            std::fflush(stderr);
        }),
        nullptr);
    if (front_end_dir)
        webkit_user_content_manager_add_script(
            content,
            webkit_user_script_new(BRIDGE, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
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
