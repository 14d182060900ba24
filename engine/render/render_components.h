#pragma once
// Scene-file names and fields of the drawing components:
//   "Camera":         orthographicSize, viewport [x, y, w, h], clearColor, clearFlags
//                     ("solid", "nothing"), depth, cullingMask, keepAspect, isMain
//   "SpriteRenderer": shape ("rect", "rounded", "ellipse", "polygon"), size [w, h], pivot,
//                     cornerRadius, points [[x, y], ...], color, tint, sortingOrder, flipX, flipY
//   "TaperedChainRenderer": baseWidth, tipWidth, color, tipColor, tipRadius, sortingOrder
//   "VirtualCamera":  follow "@Path", offset, damping, orthographicSize, priority, blendTime,
//                     camera "@Path#Camera"

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class ComponentRegistry;

void registerRenderComponents(ComponentRegistry& registry);
// An int field that may be negative; "" or the error.
std::string readSignedInt(int& out, const nlohmann::json& j);

}  // namespace engine
