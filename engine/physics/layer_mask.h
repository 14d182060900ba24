#pragma once
// A set of physics layers (bit i = layer i of assets/project.json, at most 32 layers).
// Scene files write a mask as a list of layer names (["Ground", "Platform"]), "everything",
// "nothing", or the raw bits as an integer.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/content/field.h"

namespace engine {

struct LayerMask {
    uint32_t bits = 0xFFFFFFFFu;

    static constexpr LayerMask everything() { return {0xFFFFFFFFu}; }
    static constexpr LayerMask nothing() { return {0}; }
    static constexpr LayerMask of(std::initializer_list<int> layers) {
        LayerMask m{0};
        for (int l : layers) m = m.with(l);
        return m;
    }
    // Layers by name from the current runtime's project; unknown names are skipped.
    static LayerMask named(std::initializer_list<const char*> names);

    constexpr bool contains(int layer) const { return layer >= 0 && layer < 32 && ((bits >> layer) & 1u); }
    constexpr LayerMask with(int layer) const {
        return layer >= 0 && layer < 32 ? LayerMask{bits | (1u << layer)} : *this;
    }
    constexpr LayerMask without(int layer) const {
        return layer >= 0 && layer < 32 ? LayerMask{bits & ~(1u << layer)} : *this;
    }
    constexpr bool operator==(const LayerMask&) const = default;
};

template <>
struct FieldReader<LayerMask> {
    using Limits = NoLimits;
    static Limits defaultLimits() { return {}; }
    static std::string kind(const Limits&) {
        return "a layer mask ([\"Layer\", ...], \"everything\", \"nothing\" or an integer)";
    }
    static Status read(const nlohmann::json& j, LayerMask& out, ReferenceResolver&, const Limits&);
};

}  // namespace engine
