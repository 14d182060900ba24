/*
 * Turns a list of joint positions into a smooth tapered stroke in screen pixels, and works out a
 * world box that encloses it. Drawing and bounds both get their joints from the same lookup, so
 * they agree on the shape. Each fills its own buffer, so a bounds query never disturbs the joints
 * held for drawing.
 */
#include "engine/render/tapered_chain_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/render/joint_chain.h"
#include "engine/render/painter.h"
#include "engine/render/view.h"

namespace engine {

void TaperedChainRenderer::joints(std::vector<Vec2>& out) const {
    out.clear();
    // A joint source has the last word: if it fills in nothing, no other source is tried.
    if (jointSource) {
        jointSource(out);
        return;
    }
    if (const auto* chain = getComponent<JointChainSource>(); chain && chain->chainJoints(out)) return;
    // A chain source that returned false may have left points behind. The walk below follows first
    // children only, stops at an inactive one and takes at most 256 joints.
    out.clear();
    const SceneObject* o = &object();
    for (int i = 0; o && i < 256; ++i) {
        out.push_back(o->position().xy());
        o = o->childCount() > 0 && o->child(0)->activeInHierarchy() ? o->child(0) : nullptr;
    }
}

bool TaperedChainRenderer::boundsFollowObject() const {
    return !jointSource && getComponent<JointChainSource>() != nullptr;
}

bool TaperedChainRenderer::worldBounds(Aabb& out) const {
    joints(m_boundsJoints);
    out = {};
    const auto& j = m_boundsJoints;
    size_t n = j.size();
    // The box stays empty (min > max), so it overlaps no view.
    if (n < 2) return true;  // nothing to draw
    // Each Catmull-Rom piece is a cubic Bezier with inner points p1 + (p2 - p0) / 6 and
    // p2 - (p3 - p1) / 6, and lies in their hull: the box of joints and inner points holds it.
    for (size_t i = 0; i + 1 < n; ++i) {
        // At either end the missing neighbour is the end joint itself. Two joints at x = 0 and 6
        // give inner points 1 and 5.
        Vec2 p0 = j[i == 0 ? 0 : i - 1], p1 = j[i], p2 = j[i + 1], p3 = j[std::min(i + 2, n - 1)];
        out.add(p1);
        out.add(p1 + (p2 - p0) * (1.0f / 6.0f));
        out.add(p2 - (p3 - p1) * (1.0f / 6.0f));
    }
    out.add(j.back());
    float pad = std::max({std::fabs(baseWidth), std::fabs(tipWidth)}) * 0.5f;
    if (tipRadius > 0) pad = std::max(pad, tipRadius);
    out = out.expanded({pad, pad});
    return true;
}

void TaperedChainRenderer::draw(Painter& painter, const WorldView& view) {
    joints(m_joints);
    if (m_joints.size() < 2) return;
    // Catmull-Rom through the joints so a few bones still bend smoothly.
    m_curve.clear();
    // Smoothing 3 samples t = 0, 0.25, 0.5 and 0.75; t = 1 is left to the next piece, so no joint
    // is doubled. Three joints give 2 * 4 + 1 = 9 points.
    int sub = std::max(0, smoothing) + 1;
    size_t n = m_joints.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        Vec2 p0 = m_joints[i == 0 ? 0 : i - 1], p1 = m_joints[i], p2 = m_joints[i + 1];
        Vec2 p3 = m_joints[std::min(i + 2, n - 1)];
        for (int k = 0; k < sub; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(sub), t2 = t * t, t3 = t2 * t;
            Vec2 q = (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                      (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                     0.5f;
            m_curve.push_back(view.toScreen(q));
        }
    }
    m_curve.push_back(view.toScreen(m_joints.back()));
    float ppm = view.pixelsPerMetre;
    painter.strokeTapered(m_curve, baseWidth * ppm, tipWidth * ppm, color * Color{1, 1, 1, 1});
    if (tipRadius > 0) {
        float r = tipRadius * ppm;
        painter.fillEllipse(m_curve.back(), {r, r}, tipColor);
    }
}

}  // namespace engine
