#pragma once
// A background layer that keeps a share of the main camera's motion: 0 stays put in the
// world like the ground, 1 stays on the screen like the sky, between them the farther away it
// looks. Set per axis; the layer's place at start is where it stands for the camera's place
// at start.
//
// Scene file: {"type": "ParallaxLayer", "follow": [0.6, 0.3]}

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class Camera;

class ParallaxLayer : public Component {
public:
    static void fields(Fields<ParallaxLayer>& f);
    Vec2 follow{0.5f, 0.5f};  // share of the camera's motion, per axis

    void onStart() override;
    void onFrame() override;

private:
    Camera* camera();

    Ref<Camera> m_camera;  // the main camera, looked up once (the lookup walks the scene)
    Vec3 m_start{};
    Vec2 m_cameraStart{};
    bool m_hasCamera = false;
};

}  // namespace engine
