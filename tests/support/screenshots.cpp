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
    EXPECT_TRUE(renderer.saveScreenshot(screenshotPath(name).string()));
    renderer.drawFrame();
    engine::PixelBuffer px;
    EXPECT_TRUE(renderer.capture(px));
    return px;
}

}  // namespace testing_support
