#pragma once
// What a component header needs to describe its scene fields beside its class:
//
//   class Label : public Widget {
//   public:
//       static void fields(Fields<Label>& f);  // scene-file fields
//   };
//
// The definition (component_registry.h, field.h) lives in a .cpp file; ComponentRegistry::add
// calls it when the type is registered.

namespace engine {

template <class T>
class ComponentTypeBuilder;
template <class T>
using Fields = ComponentTypeBuilder<T>;

}  // namespace engine
