#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include "engine/render/renderer.h"

namespace testing_support {

std::filesystem::path screenshotPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(SEEDLING_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    return dir / (name + ".png");
}

engine::PixelBuffer saveScreenshot(engine::Renderer& renderer, const std::string& name) {
    // Drawn twice, as a window shows the second frame on: what a widget sets as it is drawn (a
    // fitted caption's place) is laid out from the next drawing.
    renderer.drawFrame();
    EXPECT_TRUE(renderer.saveScreenshot(screenshotPath(name).string()));
    engine::PixelBuffer px;
    EXPECT_TRUE(renderer.capture(px));
    return px;
}

}  // namespace testing_support
