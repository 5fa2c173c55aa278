#include "platform/webview/renderer_choice.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace hub::platform {

namespace {

bool has_render_node() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().starts_with("renderD")) return true;
    return false;
}

}  // namespace

void choose_web_renderer() {
    // The web processes inherit the environment, so the choice reaches them too.
    if (!has_render_node()) ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

}  // namespace hub::platform
