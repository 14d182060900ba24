#pragma once
// A chain of joints that something above the renderer moves (spring bones swaying in the wind).
// A tapered-chain renderer on the same object draws along it instead of along its child
// objects.

#include <vector>

#include "engine/core/math.h"

namespace engine {

class JointChainSource {
public:
    // Fills `out` with the joints in world metres, base first; false when it has none to give
    // now (switched off), so the renderer falls back to the object's own chain.
    virtual bool chainJoints(std::vector<Vec2>& out) const = 0;

protected:
    ~JointChainSource() = default;
};

}  // namespace engine
