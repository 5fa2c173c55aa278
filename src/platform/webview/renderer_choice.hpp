#pragma once
// How the web view draws, chosen before WebKit starts.

namespace hub::platform {

// Without a GPU render node, WebKit's DMA-BUF renderer can only share buffers drawn by Mesa in
// software, and the bare page comes up sooner and smaller without it: switch it off unless the
// user's environment already decides. Call before any other thread reads the environment.
void choose_web_renderer();

}  // namespace hub::platform
