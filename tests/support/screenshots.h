#pragma once
// Pictures the tests write for a person to look at: <build>/screenshots/<name>.png.

#include <filesystem>
#include <string>

#include "engine/render/render_backend.h"

namespace engine {
class Renderer;
}

namespace testing_support {

// The file of the picture `name`, its directory made.
std::filesystem::path screenshotPath(const std::string& name);
// Draws the current frame (twice: see screenshots.cpp), writes it as the picture `name` (a test
// failure if that fails) and returns its pixels.
engine::PixelBuffer saveScreenshot(engine::Renderer& renderer, const std::string& name);

}  // namespace testing_support
