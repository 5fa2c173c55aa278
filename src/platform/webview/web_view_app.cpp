/*
 * Runs window "main" with the front end in a WebKit view and links it to the program. Core owns
 * the GTK and WebKit objects and the page's message state; WebViewApp only holds Core through a
 * shared pointer so posted event deliveries can find it gone. run starts a main loop whose first
 * idle turn opens the window, starts the page and calls the setup hook; the window's destroy
 * signal clears the view and window pointers and quits the loop. Commands posted on the "ipc"
 * channel pass through PageMessages and are answered through a ReplyChannel; events go back by
 * calling a bridge function in the page.
 */
#include "platform/webview/web_view_app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "base/json_quote.hpp"
#include "platform/main_loop/main_thread.hpp"
#include "platform/webview/bridge_message.hpp"
#include "platform/webview/bridge_script.hpp"
#include "platform/webview/page_messages.hpp"
#include "platform/webview/page_scheme.hpp"
#include "platform/webview/renderer_choice.hpp"

namespace hub::platform {

namespace {

using hub::json_string;

// Lets a GLib-allocated string such as the JSON text from jsc_value_to_json be released with
// g_free when it leaves scope.
struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using Text = std::unique_ptr<char, GFree>;

// The page's end of one invocation, released on the main thread with the answer.
struct ReplyChannel {
    // Both pointers are owned references, taken in the constructor and dropped in the destructor,
    // so the reply stays valid until the last copy of the shared channel goes.
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    ReplyChannel(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
    ~ReplyChannel() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
    ReplyChannel(const ReplyChannel&) = delete;
    ReplyChannel& operator=(const ReplyChannel&) = delete;

    // A rejection that is already JSON is sent as it is; plain text is first quoted as a JSON
    // string, so "no such file" reaches the page as {"reject":"no such file"}.
    void reject(const std::string& json_value) {
        auto value = is_json(json_value) ? json_value : json_string(json_value);
        auto envelope = "{\"reject\":" + value + "}";
        webkit_script_message_reply_return_error_message(reply, envelope.c_str());
    }

    // The result travels as its JSON text and the page's bridge parses it: WebKit's own value
    // conversion does not keep the order of an object's keys.
    void resolve(const std::string& json) {
        // A handler that answers with non-JSON text turns the resolve into a rejection, so the
        // bridge never has to parse invalid text.
        if (!is_json(json)) {
            reject(json_string("the answer of the command is not JSON"));
            return;
        }
        JSCValue* text = jsc_value_new_string(context, json.c_str());
        webkit_script_message_reply_return_value(reply, text);
        g_object_unref(text);
    }
};

}  // namespace

// Owns every GTK and WebKit object of the window; the pointers stay null until open_window creates
// them and become null again when the window is destroyed.
struct WebViewApp::Core {
    WebViewConfig config;
    PageMessages messages;
    SetupHook setup_hook;
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content_manager = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    GMainLoop* loop = nullptr;
    std::optional<PlatformError> failure;

    explicit Core(WebViewConfig c)
        : config(std::move(c)), messages(config.source, config.package_version) {}

    // The window goes first, taking the view inside it; the content manager and context are
    // released after, as Core holds its own references to them.
    ~Core() {
        if (window) gtk_widget_destroy(window);
        if (content_manager) g_object_unref(content_manager);
        if (context) g_object_unref(context);
        if (loop) g_main_loop_unref(loop);
    }

    void on_message(JSCValue* value, WebKitScriptMessageReply* raw_reply) {
        // The channel is shared because the sink may be copied and called later from the main
        // loop, after this signal handler has returned.
        auto channel = std::make_shared<ReplyChannel>(raw_reply, jsc_value_get_context(value));
        // The page posts one JSON text. Read as bytes, since a C string would end at a NUL.
        std::string text;
        if (jsc_value_is_string(value)) {
            GBytes* bytes = jsc_value_to_string_as_bytes(value);
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            if (data) text.assign(data, size);
            g_bytes_unref(bytes);
        }
        // The view's address may be null, and PageMessages checks it against the application's
        // origin before any command runs.
        messages.handle(text, webkit_web_view_get_uri(view), [channel](bool ok, std::string json) {
            ok ? channel->resolve(json) : channel->reject(json);
        });
    }

    // Does nothing once the window is closed; otherwise calls the bridge's delivery function once
    // for each listener registered for `event`, passing the listener's ids as numbers and the
    // payload as its JSON text.
    void deliver(const std::string& event, const std::string& payload_json) {
        if (!view) return;
        for (const auto& listener : messages.listeners().listening_to(event)) {
            GVariantBuilder args;
            g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&args, "{sv}", "handler",
                                  g_variant_new_double(static_cast<double>(listener.handler)));
            g_variant_builder_add(&args, "{sv}", "id",
                                  g_variant_new_double(static_cast<double>(listener.id)));
            g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
            g_variant_builder_add(&args, "{sv}", "payload",
                                  g_variant_new_string(payload_json.c_str()));
            webkit_web_view_call_async_javascript_function(
                view, DELIVER_EVENT_BODY.data(), static_cast<gssize>(DELIVER_EVENT_BODY.size()),
                g_variant_builder_end(&args), nullptr, nullptr, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer) {
                    // The result of the delivery call is not used: it is finished only so the
                    // value and any error are freed.
                    GError* error = nullptr;
                    if (JSCValue* v = webkit_web_view_call_async_javascript_function_finish(
                            WEBKIT_WEB_VIEW(source), result, &error))
                        g_object_unref(v);
                    if (error) g_error_free(error);
                },
                nullptr);
        }
    }

    // Builds the content manager, context, view and window in that order; an error returns early
    // and leaves any objects already made for the destructor to release.
    std::expected<void, PlatformError> open_window() {
        content_manager = webkit_user_content_manager_new();
        const std::string script(BRIDGE_SCRIPT);
        WebKitUserScript* user_script =
            webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        // The bridge script is injected at document start in the top frame, so it exists before
        // any page script can post a command.
        webkit_user_content_manager_add_script(content_manager, user_script);
        webkit_user_script_unref(user_script);
        g_signal_connect(
            content_manager, "script-message-with-reply-received::ipc",
            G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer self) -> gboolean {
                // Returning TRUE tells WebKit the reply will be answered, which happens later
                // through the ReplyChannel.
                static_cast<Core*>(self)->on_message(value, reply);
                return TRUE;
            }),
            this);
        if (!webkit_user_content_manager_register_script_message_handler_with_reply(content_manager,
                                                                                    "ipc", nullptr))
            return std::unexpected(PlatformError{"could not register the ipc channel"});

        context = webkit_web_context_new();
        // One small local page: no need for the browser-sized memory caches.
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        // Only an embedded front end needs the page scheme; the development server is loaded over
        // its own origin.
        if (config.source == PageSource::Embedded) register_page_scheme(context, *config.assets);

        // The development server sends no policy of its own; the view applies the development one.
        const char* default_policy =
            config.source == PageSource::DevServer ? DEVELOPMENT_POLICY.data() : nullptr;
        view = WEBKIT_WEB_VIEW(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_manager,
            "default-content-security-policy", default_policy, nullptr));
        // A flat two-dimensional interface draws well without GPU compositing, which costs
        // about 90 MB and 100 ms at start when it falls back to software.
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        // Listener ids from an old document would point at callbacks that no longer exist, so the
        // list is cleared as soon as a new load commits.
        g_signal_connect(view, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                             // A new document has none of the old one's callbacks.
                             if (event == WEBKIT_LOAD_COMMITTED)
                                 static_cast<Core*>(self)->messages.listeners().clear();
                         }),
                         this);

        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_set_name(window, "main");
        gtk_window_set_role(GTK_WINDOW(window), "main");
        gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
        gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
        gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
        // The icon is used only when the span holds exactly 16 × 16 RGBA pixels, 1,024 bytes; the
        // pixbuf reads the bytes in place with a row stride of 64, so the span's data must stay
        // valid while the window shows the icon.
        if (config.icon_rgba_16.size() == 16 * 16 * 4) {
            GdkPixbuf* icon =
                gdk_pixbuf_new_from_data(config.icon_rgba_16.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                         16, 16, 16 * 4, nullptr, nullptr);
            gtk_window_set_icon(GTK_WINDOW(window), icon);
            g_object_unref(icon);
        }
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        // Destruction clears the pointers so the destructor, present_main_window, deliver and
        // evaluate all see the window as closed, and quitting the loop lets run return.
        g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                             auto* core = static_cast<Core*>(self);
                             core->window = nullptr;
                             core->view = nullptr;
                             if (core->loop) g_main_loop_quit(core->loop);
                         }),
                         this);
        return {};
    }

    // Starting the web process and the page is the longest step of start-up: it goes first, and
    // showing the window and the setup hook run while the web process comes up.
    void first_turn() {
        // A window that cannot be opened ends the loop at once, and run reports the stored
        // failure.
        if (auto opened = open_window(); !opened) {
            failure = opened.error();
            g_main_loop_quit(loop);
            return;
        }
        const std::string start = std::string(page_origin(config.source)) + "/";
        webkit_web_view_load_uri(view, start.c_str());
        gtk_widget_show_all(window);
        // The page's messages are handled by this same loop, so no command can arrive before the
        // hook has returned.
        if (setup_hook) {
            if (auto done = setup_hook(); !done) {
                failure =
                    PlatformError{"error encountered during setup hook: " + done.error().message};
                // Destroying the window fires the destroy handler, which quits the loop, so run
                // returns the hook's failure.
                if (window) gtk_widget_destroy(window);
                return;
            }
        }
    }
};

WebViewApp::WebViewApp(std::shared_ptr<Core> core) : core_(std::move(core)) {}

WebViewApp::~WebViewApp() = default;

// The asset check comes before anything touches the display, and the renderer choice before
// gtk_init_check, since it sets the environment that WebKit later reads.
std::expected<std::unique_ptr<WebViewApp>, PlatformError> WebViewApp::create(WebViewConfig config) {
    if (config.source == PageSource::Embedded && !config.assets)
        return std::unexpected(PlatformError{"no embedded front end was given"});
    choose_web_renderer();
    if (!gtk_init_check(nullptr, nullptr))
        return std::unexpected(PlatformError{"could not open the display"});
    auto core = std::make_shared<Core>(std::move(config));
    return std::unique_ptr<WebViewApp>(new WebViewApp(std::move(core)));
}

void WebViewApp::on_invoke(InvokeHandler handler) { core_->messages.on_invoke(std::move(handler)); }

void WebViewApp::on_setup(SetupHook hook) { core_->setup_hook = std::move(hook); }

// Safe to call from any thread: the delivery is posted to the main thread and holds only a weak
// pointer, so it does nothing if the application has been destroyed by then.
void WebViewApp::emit(std::string event, std::string payload_json) {
    post_to_main_thread([weak = std::weak_ptr<Core>(core_), event = std::move(event),
                         payload = std::move(payload_json)] {
        if (auto core = weak.lock()) core->deliver(event, payload);
    });
}

void WebViewApp::present_main_window() {
    if (!core_->window) return;
    gtk_window_deiconify(GTK_WINDOW(core_->window));
    gtk_widget_show(core_->window);
    gtk_window_present(GTK_WINDOW(core_->window));
}

// The destroy handler then clears the pointers and quits the loop, which ends run.
void WebViewApp::close_main_window() {
    if (core_->window) gtk_widget_destroy(core_->window);
}

// With no view the callback runs at once with an error; otherwise it runs later from the main
// loop.
void WebViewApp::evaluate(std::string function_body,
                          std::function<void(std::expected<std::string, PlatformError>)> done) {
    if (!core_->view) {
        done(std::unexpected(PlatformError{"window main is closed"}));
        return;
    }
    using Done = std::function<void(std::expected<std::string, PlatformError>)>;
    webkit_web_view_call_async_javascript_function(
        core_->view, function_body.c_str(), static_cast<gssize>(function_body.size()), nullptr,
        nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // The callback was allocated with new for this one call and is freed here by the
            // unique_ptr, on every path.
            std::unique_ptr<Done> done(static_cast<Done*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, &error);
            if (!value) {
                std::string message = error ? error->message : "the script failed";
                if (error) g_error_free(error);
                (*done)(std::unexpected(PlatformError{message}));
                return;
            }
            // An undefined result has no JSON text, so it is reported as "null"; any other value
            // becomes its JSON text.
            Text json(jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0));
            g_object_unref(value);
            (*done)(std::string(json ? json.get() : "null"));
        },
        new Done(std::move(done)));
}

std::expected<void, PlatformError> WebViewApp::run() {
    core_->loop = g_main_loop_new(nullptr, FALSE);
    // The first turn is queued at high priority so the window and page start as soon as the loop
    // runs; the raw Core pointer stays valid because core_ lives as long as this object.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer self) -> gboolean {
            static_cast<Core*>(self)->first_turn();
            return G_SOURCE_REMOVE;
        },
        core_.get(), nullptr);
    g_main_loop_run(core_->loop);
    // A failure recorded by the first turn or the setup hook is reported after the loop has
    // stopped.
    if (core_->failure) return std::unexpected(*core_->failure);
    return {};
}

}  // namespace hub::platform
