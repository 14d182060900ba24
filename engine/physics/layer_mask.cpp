#include "engine/physics/layer_mask.h"

#include <nlohmann/json.hpp>

#include "engine/core/json_io.h"
#include "engine/core/runtime.h"

namespace engine {

LayerMask LayerMask::named(std::initializer_list<const char*> names) {
    LayerMask m = nothing();
    if (Runtime* rt = Runtime::current())
        for (const char* n : names) m = m.with(rt->project().layerIndex(n));
    return m;
}

std::string FieldReader<LayerMask>::read(const nlohmann::json& j, LayerMask& out, ReferenceResolver&) {
    if (j.is_number_integer()) {
        auto v = j.get<long long>();
        if (v < 0 || v > 0xFFFFFFFFll) return "layer mask out of range: " + jsonExcerpt(j);
        out.bits = static_cast<uint32_t>(v);
        return {};
    }
    if (j.is_string()) {
        if (j == "everything") out = LayerMask::everything();
        else if (j == "nothing") out = LayerMask::nothing();
        else return detail::expect(kind, j);
        return {};
    }
    if (!j.is_array()) return detail::expect(kind, j);
    Runtime* rt = Runtime::current();
    LayerMask m = LayerMask::nothing();
    for (const auto& e : j) {
        if (!e.is_string()) return detail::expect(kind, j);
        int index = rt ? rt->project().layerIndex(e.get<std::string>()) : -1;
        if (index < 0) return "unknown layer " + jsonExcerpt(e);
        m = m.with(index);
    }
    out = m;
    return {};
}

}  // namespace engine
