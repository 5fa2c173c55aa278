// Drives the desktop's own services the way the window does: a GTK main loop on the main thread,
// the caller on a worker thread.
//
//   desktop_probe pick TITLE                          prints "PICKED <path>" or "CANCELLED"
//   desktop_probe reveal PATH [--serve-file-manager]  prints "SHOW-ITEMS <uri>" for each call the
//                                                     stand-in file manager receives, then
//                                                     "REVEALED" or "FAILED <text>"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/desktop/desktop.hpp"
#include "platform/main_loop/main_thread.hpp"

namespace {

using namespace hub::platform;

// This is global because the C callbacks below carry no user data; main sets it before any worker
// starts.
GMainLoop* loop = nullptr;

// The flush pushes each line through at once, since a piped stdout is otherwise block buffered and
// the reading test would wait.
void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The worker makes the blocking desktop call while the main thread stays in the main loop; the
// quit is posted back so the loop is stopped on its own thread after the result is printed.
void finish_on_worker(std::function<void()> work) {
    std::thread([work = std::move(work)] {
        work();
        post_to_main_thread([] { g_main_loop_quit(loop); });
    }).detach();
}

constexpr const char* FILE_MANAGER_XML = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    if (std::string(method) == "ShowItems") {
        GVariantIter* uris = nullptr;
        const char* startup = nullptr;
        // "&s" borrows the startup id, while "as" yields a new iterator that must be freed below.
        g_variant_get(parameters, "(as&s)", &uris, &startup);
        const char* uri = nullptr;
        while (g_variant_iter_next(uris, "&s", &uri)) say(std::string("SHOW-ITEMS ") + uri);
        g_variant_iter_free(uris);
    }
    // Every call, ShowItems or not, gets an empty reply, so the caller is never left waiting.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

void reveal_from_worker(const std::string& path) {
    finish_on_worker([path] {
        auto shown = desktop::reveal(path);
        say(shown ? std::string("REVEALED") : "FAILED " + shown.error().message);
    });
}

void serve_file_manager_then_reveal(const std::string& path) {
    // These are statics because the captureless lambdas passed as C callbacks cannot capture, and
    // the node and vtable must outlive the registration.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(FILE_MANAGER_XML, nullptr);
    static const GDBusInterfaceVTable vtable{on_method, nullptr, nullptr, {}};
    static std::string target;
    target = path;
    g_bus_own_name(
        G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection* bus, const char*, gpointer) {
            g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1",
                                              node->interfaces[0], &vtable, nullptr, nullptr,
                                              nullptr);
        },
        [](GDBusConnection*, const char*, gpointer) { reveal_from_worker(target); },
        [](GDBusConnection*, const char*, gpointer) {
            say("FAILED could not own the file manager's name");
            g_main_loop_quit(loop);
        },
        nullptr, nullptr);
}

}  // namespace

// Bad usage or an unknown mode exits with 2; otherwise the exit code is 0 and the outcome is on
// stdout.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: desktop_probe pick TITLE | reveal PATH [--serve-file-manager]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::string arg = argv[2];
    loop = g_main_loop_new(nullptr, FALSE);
    if (mode == "pick") {
        // Only the pick mode initializes GTK.
        gtk_init(&argc, &argv);
        finish_on_worker([arg] {
            auto picked = desktop::pick_folder(arg);
            say(picked ? "PICKED " + picked->string() : std::string("CANCELLED"));
        });
    } else if (mode == "reveal" && argc > 3 && std::string(argv[3]) == "--serve-file-manager") {
        serve_file_manager_then_reveal(arg);
    } else if (mode == "reveal") {
        reveal_from_worker(arg);
    } else {
        return 2;
    }
    g_main_loop_run(loop);
    return 0;
}
