/*
 * Turns layer names into mask bits, for code and for scene files. Both routes look names up in the
 * current runtime's project, but they treat an unknown name differently: named skips it, while the
 * scene-file reader reports an error.
 */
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

Status FieldReader<LayerMask>::read(const nlohmann::json& j, LayerMask& out, ReferenceResolver&, const Limits& limits) {
    if (j.is_number_integer()) return read::into(out.bits, read::integer(j, 0, 0xFFFFFFFFll));
    if (j.is_string()) {
        if (j == "everything") out = LayerMask::everything();
        else if (j == "nothing") out = LayerMask::nothing();
        else return Error{read::expect(kind(limits), j)};
        return {};
    }
    if (!j.is_array()) return Error{read::expect(kind(limits), j)};
    Runtime* rt = Runtime::current();
    LayerMask m = LayerMask::nothing();
    Status listed = read::list(j, 32, kind(limits), [&](const nlohmann::json& layer, size_t) -> Status {
        Result<std::string> name = read::text(layer);
        if (!name) return Error{read::expect(kind(limits), j)};
        // Without a runtime no name can be resolved, so a list with any name in it fails.
        int index = rt ? rt->project().layerIndex(*name) : -1;
        if (index < 0) return Error{"unknown layer " + read::shown(layer)};
        m = m.with(index);
        return {};
    });
    if (!listed) return listed;
    // Assigned only after the whole list was read, so a bad entry leaves out untouched. Layers 0
    // and 3 give bits 9.
    out = m;
    return {};
}

}  // namespace engine
