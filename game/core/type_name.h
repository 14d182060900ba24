#pragma once
// The readable name of a C++ type: the game's own without their namespace ("PlantManager"),
// others in full ("engine::Label", "std::string").

#include <string>
#include <typeinfo>

namespace game {

std::string demangledTypeName(const std::type_info& type);

template <class T>
const std::string& typeNameOf() {
    static const std::string name = demangledTypeName(typeid(T));
    return name;
}

}  // namespace game
