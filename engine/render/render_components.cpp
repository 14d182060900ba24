/*
 * Ties the field names used in scene files to the members of the drawing components, with a range
 * where one applies. Each `fields` function describes one type, and registerRenderComponents adds
 * the types to the registry under their scene names. The strings are part of the scene format:
 * changing one breaks the scenes that use it, while a member can be renamed here without touching
 * them.
 */
#include "engine/render/render_components.h"

#include <nlohmann/json.hpp>

#include "engine/content/component_registry.h"
#include "engine/render/camera.h"
#include "engine/render/parallax_layer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/tapered_chain_renderer.h"
#include "engine/render/virtual_camera.h"

namespace engine {

void Camera::fields(Fields<Camera>& f) {
    f.field("orthographicSize", &Camera::orthographicSize, kSizeRange)
        .custom("viewport", "[x, y, w, h], each " + read::numberKind(kUnitRange),
                [](Camera& c, const nlohmann::json& j, ReferenceResolver&) -> Status {
                    // Read into a local array first, so a rejected value leaves the camera's
                    // viewport as it was. [0.5, 0, 0.5, 1] sets x and w to 0.5, y to 0 and h to 1.
                    float v[4] = {0, 0, 1, 1};
                    if (Status s = read::numbers(j, v, 4, 4, kUnitRange, "[x, y, w, h]"); !s) return s;
                    c.viewport = {v[0], v[1], v[2], v[3]};
                    return {};
                })
        .field("clearColor", &Camera::clearColor)
        .enumField("clearFlags", &Camera::clearFlags,
                   {{"solid", CameraClear::SolidColor}, {"nothing", CameraClear::Nothing}})
        .field("depth", &Camera::depth, kSortingRange)
        .field("cullingMask", &Camera::cullingMask)
        .field("keepAspect", &Camera::keepAspect)
        .field("isMain", &Camera::isMain);
}

void SpriteRenderer::fields(Fields<SpriteRenderer>& f) {
    // A scene can only name the shapes listed here, so a new SpriteShape needs its own pair:
    // "rounded", for one, selects RoundedRect.
    f.enumField("shape", &SpriteRenderer::shape,
                {{"rect", SpriteShape::Rect},
                 {"rounded", SpriteShape::RoundedRect},
                 {"ellipse", SpriteShape::Ellipse},
                 {"polygon", SpriteShape::Polygon}})
        .field("size", &SpriteRenderer::size, kExtentRange)
        .field("pivot", &SpriteRenderer::pivot, Range{-10, 10})
        .field("cornerRadius", &SpriteRenderer::cornerRadius, kExtentRange)
        .field("points", &SpriteRenderer::points, Range{-1e4, 1e4})
        .field("color", &SpriteRenderer::color)
        .field("tint", &SpriteRenderer::tint)
        .field("sortingOrder", &SpriteRenderer::sortingOrder, kSortingRange)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY);
}

// The size takes kExtentRange here, while Camera's own orthographicSize takes kSizeRange, so
// changing one range leaves the other as it is.
void VirtualCamera::fields(Fields<VirtualCamera>& f) {
    f.field("follow", &VirtualCamera::follow)
        .field("offset", &VirtualCamera::offset, kPositionRange)
        .field("damping", &VirtualCamera::damping, kNonNegative)
        .field("orthographicSize", &VirtualCamera::orthographicSize, kExtentRange)
        .field("priority", &VirtualCamera::priority, kSortingRange)
        .field("blendTime", &VirtualCamera::blendTime, kNonNegative)
        .field("camera", &VirtualCamera::camera)
        .field("deadZoneAbove", &VirtualCamera::deadZoneAbove, kNonNegative)
        .field("deadZoneBelow", &VirtualCamera::deadZoneBelow, kNonNegative)
        .field("settleSeconds", &VirtualCamera::settleSeconds, kNonNegative)
        .field("lead", &VirtualCamera::lead, kNonNegative)
        .field("leadDamping", &VirtualCamera::leadDamping, kNonNegative);
}

void registerRenderComponents(ComponentRegistry& registry) {
    registry.add<Camera>("Camera");
    registry.add<SpriteRenderer>("SpriteRenderer");
    registry.add<VirtualCamera>("VirtualCamera");
    registry.add<ParallaxLayer>("ParallaxLayer");
    // The fields of this type are chained onto the result of `add` instead of standing in a
    // `fields` function, so a new one goes here.
    registry.add<TaperedChainRenderer>("TaperedChainRenderer")
        .field("baseWidth", &TaperedChainRenderer::baseWidth, kExtentRange)
        .field("tipWidth", &TaperedChainRenderer::tipWidth, kExtentRange)
        .field("color", &TaperedChainRenderer::color)
        .field("tipColor", &TaperedChainRenderer::tipColor)
        .field("tipRadius", &TaperedChainRenderer::tipRadius, kExtentRange)
        .field("sortingOrder", &TaperedChainRenderer::sortingOrder, kSortingRange);
}

}  // namespace engine
