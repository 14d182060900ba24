#include "engine/render/render_components.h"

#include "engine/content/component_registry.h"
#include "engine/render/virtual_camera.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/tapered_chain_renderer.h"

namespace engine {

// Sorting orders are often negative (backgrounds); read them as any int.
std::string readSignedInt(int& out, const nlohmann::json& j) {
    if (!j.is_number_integer()) return detail::expect("an integer", j);
    long long v = j.get<long long>();
    if (v < -1000000 || v > 1000000) return detail::expect("an integer within +-1000000", j);
    out = static_cast<int>(v);
    return {};
}

void registerRenderComponents(ComponentRegistry& registry) {
    registry.add<Camera>("Camera")
        .field("orthographicSize", &Camera::orthographicSize)
        .custom("viewport", "[x, y, w, h] (0..1)",
                [](Camera& c, const nlohmann::json& j, ReferenceResolver&) -> std::string {
                    float v[4] = {0, 0, 1, 1};
                    if (auto e = detail::readFloats(j, v, 4, 4, "[x, y, w, h]"); !e.empty()) return e;
                    c.viewport = {v[0], v[1], v[2], v[3]};
                    return {};
                })
        .field("clearColor", &Camera::clearColor)
        .custom("clearFlags", "\"solid\" or \"nothing\"",
                [](Camera& c, const nlohmann::json& j, ReferenceResolver&) -> std::string {
                    if (j == "solid") c.clearFlags = CameraClear::SolidColor;
                    else if (j == "nothing") c.clearFlags = CameraClear::Nothing;
                    else return detail::expect("\"solid\" or \"nothing\"", j);
                    return {};
                })
        .field("depth", &Camera::depth)
        .field("cullingMask", &Camera::cullingMask)
        .field("keepAspect", &Camera::keepAspect)
        .field("isMain", &Camera::isMain);
    registry.add<SpriteRenderer>("SpriteRenderer")
        .custom("shape", "\"rect\", \"rounded\", \"ellipse\" or \"polygon\"",
                [](SpriteRenderer& s, const nlohmann::json& j, ReferenceResolver&) -> std::string {
                    if (!j.is_string() || !spriteShapeFromName(j.get<std::string>(), s.shape))
                        return detail::expect("\"rect\", \"rounded\", \"ellipse\" or \"polygon\"", j);
                    return {};
                })
        .field("size", &SpriteRenderer::size)
        .field("pivot", &SpriteRenderer::pivot)
        .field("cornerRadius", &SpriteRenderer::cornerRadius)
        .custom("points", "[[x, y], ...]",
                [](SpriteRenderer& s, const nlohmann::json& j, ReferenceResolver&) -> std::string {
                    if (!j.is_array()) return detail::expect("[[x, y], ...]", j);
                    std::vector<Vec2> pts;
                    for (const auto& p : j) {
                        float v[2] = {0, 0};
                        if (auto e = detail::readFloats(p, v, 2, 2, "[x, y]"); !e.empty()) return e;
                        pts.push_back({v[0], v[1]});
                    }
                    s.points = std::move(pts);
                    return {};
                })
        .field("color", &SpriteRenderer::color)
        .field("tint", &SpriteRenderer::tint)
        .custom("sortingOrder", "an integer",
                [](SpriteRenderer& s, const nlohmann::json& j, ReferenceResolver&) { return readSignedInt(s.sortingOrder, j); })
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY);
    registry.add<TaperedChainRenderer>("TaperedChainRenderer")
        .field("baseWidth", &TaperedChainRenderer::baseWidth)
        .field("tipWidth", &TaperedChainRenderer::tipWidth)
        .field("color", &TaperedChainRenderer::color)
        .field("tipColor", &TaperedChainRenderer::tipColor)
        .field("tipRadius", &TaperedChainRenderer::tipRadius)
        .custom("sortingOrder", "an integer",
                [](TaperedChainRenderer& s, const nlohmann::json& j, ReferenceResolver&) { return readSignedInt(s.sortingOrder, j); });
    registry.add<VirtualCamera>("VirtualCamera")
        .field("follow", &VirtualCamera::follow)
        .field("offset", &VirtualCamera::offset)
        .field("damping", &VirtualCamera::damping)
        .field("orthographicSize", &VirtualCamera::orthographicSize)
        .field("priority", &VirtualCamera::priority)
        .field("blendTime", &VirtualCamera::blendTime)
        .field("camera", &VirtualCamera::camera);
}

}  // namespace engine
