/*
 * Places the layer from its start position plus the camera's total travel times `follow`, never
 * from its own last position, so rounding errors don't build up over the frames.
 */
#include "engine/render/parallax_layer.h"

#include "engine/content/component_registry.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"

namespace engine {

void ParallaxLayer::fields(Fields<ParallaxLayer>& f) { f.field("follow", &ParallaxLayer::follow, Range{-10, 10}); }

Camera* ParallaxLayer::camera() {
    if (!m_camera) m_camera = Camera::main();
    return m_camera.get();
}

void ParallaxLayer::onStart() {
    m_start = object().position();
    Camera* cam = camera();
    m_hasCamera = cam != nullptr;
    if (cam) m_cameraStart = cam->object().position().xy();
}

void ParallaxLayer::onFrame() {
    Camera* cam = camera();
    if (!cam) return;
    const Vec2 now = cam->object().position().xy();
    // A camera that appeared after the start takes its first place as the reference.
    if (!m_hasCamera) {
        m_cameraStart = now;
        m_hasCamera = true;
    }
    const Vec2 moved = now - m_cameraStart;
    // With follow (0.6, 0.3) and a camera moved by (10, 4), the layer stands at its start plus (6,
    // 1.2).
    object().setPosition({m_start.x + moved.x * follow.x, m_start.y + moved.y * follow.y, m_start.z});
}

}  // namespace engine
