#include "engine/physics/layer_mask.h"

#include <nlohmann/json.hpp>

#include "engine/core/json_io.h"
#include "engine/core/project_settings.h"
#include "engine/core/runtime.h"

namespace engine {

LayerMask LayerMask::named(std::initializer_list<const char*> names) {
    LayerMask m = nothing();
    if (Runtime* rt = Runtime::current())
        for (const char* n : names) m = m.with(rt->project().layerIndex(n));
    return m;
}

std::string FieldReader<LayerMask>::read(const nlohmann::json& j, LayerMask& out, ReferenceResolver&,
                                         const Limits& limits) {
    if (j.is_number_integer()) {
        long long v = 0;
        if (auto e = read::integer(j, v, 0, 0xFFFFFFFFll); !e.empty()) return e;
        out.bits = static_cast<uint32_t>(v);
        return {};
    }
    if (j.is_string()) {
        if (j == "everything") out = LayerMask::everything();
        else if (j == "nothing") out = LayerMask::nothing();
        else return read::expect(kind(limits), j);
        return {};
    }
    if (!j.is_array()) return read::expect(kind(limits), j);
    Runtime* rt = Runtime::current();
    LayerMask m = LayerMask::nothing();
    auto e = read::list(j, 32, kind(limits), [&](const nlohmann::json& layer, size_t) -> std::string {
        std::string name;
        if (!read::text(layer, name).empty()) return read::expect(kind(limits), j);
        int index = rt ? rt->project().layerIndex(name) : -1;
        if (index < 0) return "unknown layer " + read::shown(layer);
        m = m.with(index);
        return {};
    });
    if (!e.empty()) return e;
    out = m;
    return {};
}

}  // namespace engine
