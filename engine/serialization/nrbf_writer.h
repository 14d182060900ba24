#pragma once
// Writes a Graph as an MS-NRBF stream in the form the .NET binary formatter itself uses: the
// root first; value-type classes nested where they are used; a string written in place at its
// first use and referred to afterwards; other objects referred to and written after the root in
// the order they were first referred to; the full class record for the first object of a class
// and a class record by reference for the rest; each library just before its first use.

#include <stdexcept>
#include <string>

#include "engine/serialization/nrbf_graph.h"

namespace engine::nrbf {

// A graph that cannot be written (a dangling reference, a primitive member given the wrong
// kind of value). Graphs come from our own code or from the reader, so this is a program fault.
class WriteError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The graph must be sealed. Appends to `out`.
void writeNrbf(const Graph& graph, std::string& out);
std::string writeNrbf(const Graph& graph);

}  // namespace engine::nrbf
