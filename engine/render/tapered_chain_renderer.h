#pragma once
// Draws a chain of joints as a ribbon tapering from the base to the tip, with a round cap
// at the tip (a stem, a tail, a rope). The joints come from a joint chain source on the same
// object when there is one (spring bones, so the wind sways it), else from this object and
// its chain of first children; a joint source can supply them instead.

#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/drawable.h"

namespace engine {

class TaperedChainRenderer : public Drawable {
public:
    float baseWidth = 0.18f;  // metres
    float tipWidth = 0.05f;
    Color color{0.30f, 0.62f, 0.25f, 1};
    Color tipColor{0.95f, 0.75f, 0.30f, 1};
    float tipRadius = 0.14f;  // 0: no cap
    int smoothing = 3;        // extra points per segment (a curve through the joints)
    // When set, fills the joint positions (world metres, base first).
    std::function<void(std::vector<Vec2>&)> jointSource;

    // The joints as drawn (world metres, base first).
    void joints(std::vector<Vec2>& out) const;
    void draw(Painter& painter, const WorldView& view) override;
    // The joints' box, the curve's overshoot between them, half the widest width and the cap.
    bool worldBounds(Aabb& out) const override;
    // Spring bones sway within their reach; a joint source or child joints may go anywhere.
    bool boundsFollowObject() const override;

private:
    std::vector<Vec2> m_joints, m_curve;
    mutable std::vector<Vec2> m_boundsJoints;
};

}  // namespace engine
