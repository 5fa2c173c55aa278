// Revealing a file or folder: the file manager's ShowItems over D-Bus, which opens the parent with
// the item selected; without such a file manager, the parent folder in the default application.

#include <gio/gio.h>

#include "platform/desktop/desktop.hpp"
#include "platform/desktop/gio_error.hpp"

namespace hub::platform::desktop {

namespace fs = std::filesystem;

namespace {

constexpr int SHOW_ITEMS_TIMEOUT_MS = 10000;

bool show_items(const fs::path& path) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        g_object_unref(bus);
        return false;
    }
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&items, "s", uri);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, SHOW_ITEMS_TIMEOUT_MS, nullptr, nullptr);
    g_free(uri);
    g_object_unref(bus);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

}  // namespace

std::expected<void, PlatformError> reveal(const fs::path& path) {
    fs::path item = path;
    if (!item.has_filename()) item = item.parent_path();
    if (show_items(item)) return {};

    GError* error = nullptr;
    gchar* parent = g_filename_to_uri(item.parent_path().c_str(), nullptr, &error);
    if (!parent) return std::unexpected(take_error(error));
    const gboolean opened = g_app_info_launch_default_for_uri(parent, nullptr, &error);
    g_free(parent);
    if (!opened) return std::unexpected(take_error(error));
    return {};
}

}  // namespace hub::platform::desktop
