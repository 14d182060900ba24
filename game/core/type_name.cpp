#include "game/core/type_name.h"

#include <cstdlib>
#include <memory>
#include <string_view>

#include <cxxabi.h>

namespace game {

std::string demangledTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string readable = status == 0 && name ? std::string(name.get()) : std::string(type.name());
    // The game's own types are named without their namespace: "PlantManager (Singleton)" is
    // the object's name in scenes and saves.
    constexpr std::string_view kOwn = "game::";
    if (readable.starts_with(kOwn)) readable.erase(0, kOwn.size());
    return readable;
}

}  // namespace game
