#pragma once
// The readable full name of a C++ type ("PlantManager", "game::Foo").

#include <string>
#include <typeinfo>

std::string demangledTypeName(const std::type_info& type);

template <class T>
const std::string& typeNameOf() {
    static const std::string name = demangledTypeName(typeid(T));
    return name;
}
