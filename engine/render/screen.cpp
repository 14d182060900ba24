/*
 * Each call looks up the current runtime's renderer backend afresh and forwards to it, so nothing
 * is cached and a change of runtime takes effect at the next call. The getters have a fallback
 * value and the setters do nothing when the lookup finds no backend.
 */
#include "engine/render/screen.h"

#include "engine/core/runtime.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"

namespace engine::screen {
namespace {
// Null without a current runtime or a Renderer system in it, so callers must test the result.
RenderBackend* backend() {
    Runtime* rt = Runtime::current();
    Renderer* r = rt ? rt->system<Renderer>() : nullptr;
    return r ? &r->backend() : nullptr;
}
}  // namespace

int width() {
    RenderBackend* b = backend();
    return b ? b->outputSize().width : static_cast<int>(kDesignWidth);
}

int height() {
    RenderBackend* b = backend();
    return b ? b->outputSize().height : static_cast<int>(kDesignHeight);
}

bool fullScreen() {
    RenderBackend* b = backend();
    return b && b->fullscreen();
}

void setFullScreen(bool on) {
    if (RenderBackend* b = backend()) b->setFullscreen(on);
}

void setResolution(int w, int h, bool full) {
    if (RenderBackend* b = backend()) b->setResolution(w, h, full);
}

std::vector<Resolution2D> resolutions() {
    RenderBackend* b = backend();
    std::vector<Resolution2D> list = b ? b->supportedResolutions() : std::vector<Resolution2D>{};
    // Covers a missing backend and an empty answer alike.
    if (list.empty()) list.push_back({width(), height()});
    return list;
}

void setSleepTimeout(int seconds) {
    if (RenderBackend* b = backend()) b->setSleepTimeout(seconds);
}

int sleepTimeout() {
    RenderBackend* b = backend();
    return b ? b->sleepTimeout() : kSystemSetting;
}

}  // namespace engine::screen
