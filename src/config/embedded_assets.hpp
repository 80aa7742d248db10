#pragma once
// The front end and the window icon packed into the executable. Defined in a source that the build
// generates (tools/embed_assets) from the front-end folder and icons/icon.ico.

#include <cstdint>
#include <span>

#include "shell/asset_provider.hpp"

namespace vexlora::config {

// The provider over the embedded table: "/index.html", "/css/styles.css", "/js/app.js" and the page
// script's policy hash.
shell::AssetProvider embedded_assets();

// The 16x16 image of icons/icon.ico: 8-bit RGBA, rows from top to bottom, every pixel opaque.
std::span<const std::uint8_t, 1024> embedded_window_icon();

}  // namespace vexlora::config
