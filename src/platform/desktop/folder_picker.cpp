// The folder picker: GTK's native file chooser in folder mode, shown on the main thread while the
// calling worker thread waits for its answer.

#include <gtk/gtk.h>

#include <future>
#include <memory>
#include <string>

#include "platform/desktop/desktop.hpp"
#include "platform/main_loop/main_thread.hpp"

namespace hub::platform::desktop {

namespace fs = std::filesystem;

namespace {

using Answer = std::promise<std::optional<fs::path>>;

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    std::optional<fs::path> picked;
    if (response == GTK_RESPONSE_ACCEPT) {
        // Only local folders are offered, so a chosen entry always has a file name.
        if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            picked = fs::path(name);
            g_free(name);
        }
    }
    answer->set_value(std::move(picked));
    g_object_unref(dialog);
}

void show_picker(const std::string& title, Answer* answer) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    g_signal_connect(chooser, "response", G_CALLBACK(on_response), answer);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

std::optional<fs::path> pick_folder(std::string_view title) {
    // Waiting on the main thread would stop the very loop that shows the picker.
    if (g_main_context_is_owner(g_main_context_default())) return std::nullopt;
    auto answer = std::make_unique<Answer>();
    auto picked = answer->get_future();
    post_to_main_thread(
        [title = std::string(title), answer = answer.release()] { show_picker(title, answer); });
    return picked.get();
}

}  // namespace hub::platform::desktop
