/*
 * Describes, as nrbf::ClassLayout values, the classes a binary save is made of: the game record,
 * its position vector, its dictionaries and the two kinds of list inside them. Small helpers build
 * the type of one member, the layout builders combine them, and layouts() hands out one shared
 * set. The library name is a build-time setting that the display name extends.
 */
#include "game/save/save_layout.h"

namespace game {

#ifndef SEEDLING_LIBRARY_NAME
// A build may define its own value, quotes included, since saveLibraryName returns it as a
// string_view.
#define SEEDLING_LIBRARY_NAME "Seedling"
#endif

namespace save_layout {
namespace {

nrbf::TypeInfo primitiveType(nrbf::PrimitiveType p) {
    nrbf::TypeInfo t;
    t.binary = nrbf::BinaryType::Primitive;
    t.primitive = p;
    return t;
}
nrbf::TypeInfo classType(std::string name, int32_t library) {
    nrbf::TypeInfo t;
    t.binary = nrbf::BinaryType::Class;
    t.className = std::move(name);
    t.libraryId = library;
    return t;
}
nrbf::TypeInfo systemClassType(std::string name) {
    nrbf::TypeInfo t;
    t.binary = nrbf::BinaryType::SystemClass;
    t.className = std::move(name);
    return t;
}

nrbf::ClassLayout gameLayout(int32_t library) {
    using P = nrbf::PrimitiveType;
    nrbf::ClassLayout l;
    l.name = kGameClass;
    l.libraryId = library;
    // Member order matters: the format stores the values in the order the names are listed. The
    // names are also those of the JSON copy.
    l.members = {
        {"progress", primitiveType(P::Int32)},
        {"playerPosition", classType(kVectorClass, library)},
        {"isPlayerUnderground", primitiveType(P::Boolean)},
        {"plantUnlocked", classType(kDictionaryClass, library)},
        {"plantHinted", classType(kDictionaryClass, library)},
        {"isTriggered", classType(kDictionaryClass, library)},
        {"isTutorialHidden", primitiveType(P::Boolean)},
        {"musicParam", primitiveType(P::Single)},
        {"isGameFinished", primitiveType(P::Boolean)},
        {"serializationTime", primitiveType(P::Single)},
        {"version", primitiveType(P::Int32)},
        {"isValid", primitiveType(P::Boolean)},
    };
    return l;
}

nrbf::ClassLayout vectorLayout(int32_t library) {
    nrbf::ClassLayout l;
    l.name = kVectorClass;
    l.libraryId = library;
    for (const char* n : {"x", "y", "z"}) l.members.push_back({n, primitiveType(nrbf::PrimitiveType::Single)});
    return l;
}

nrbf::ClassLayout dictionaryLayout(int32_t library) {
    nrbf::ClassLayout l;
    l.name = kDictionaryClass;
    l.libraryId = library;
    l.members = {{"Keys", systemClassType(kStringListClass)}, {"Values", systemClassType(kBooleanListClass)}};
    return l;
}

// A boolean array has to name its element type, while StringArray already implies it. Unlike the
// other layouts these are system classes, so no library id is set.
nrbf::ClassLayout listLayout(bool strings) {
    nrbf::ClassLayout l;
    l.name = strings ? kStringListClass : kBooleanListClass;
    l.system = true;
    nrbf::TypeInfo items;
    items.binary = strings ? nrbf::BinaryType::StringArray : nrbf::BinaryType::PrimitiveArray;
    if (!strings) items.primitive = nrbf::PrimitiveType::Boolean;
    l.members = {{"_items", items},
                 {"_size", primitiveType(nrbf::PrimitiveType::Int32)},
                 {"_version", primitiveType(nrbf::PrimitiveType::Int32)}};
    return l;
}

}  // namespace

// Built once, on first use, and kept until the program ends, so callers may hold the reference.
// All five builders return the same type, so a swapped pair here would still compile.
const Layouts& layouts() {
    static const Layouts l{gameLayout(Layouts::kLibrary), vectorLayout(Layouts::kLibrary),
                           dictionaryLayout(Layouts::kLibrary), listLayout(true), listLayout(false)};
    return l;
}

}  // namespace save_layout

std::string_view saveLibraryName() { return SEEDLING_LIBRARY_NAME; }

std::string saveLibraryDisplayName() {
    return std::string(saveLibraryName()) + ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}

}  // namespace game
