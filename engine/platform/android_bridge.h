#pragma once
// The bridge to the Android side: open a Java class by name, read its static fields, call
// its static methods and the methods of the objects they return. The Java side answers
// later by a message to a named scene object (Runtime::sendMessage, on the game thread).
//
// Every failure (no such class, no Android runtime, a Java exception) throws BridgeError
// with the reason. A class handle is released when its JavaClass goes, on every path.
//
// Reached as runtime.system<AndroidBridge>(); androidBridge(runtime) adds the desktop one,
// which fails every call, when none is there.

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class Runtime;

class BridgeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JavaObject;
// An argument of a Java call: text or an object the bridge handed out.
using JavaArg = std::variant<std::string, std::shared_ptr<JavaObject>>;

class JavaObject {
public:
    virtual ~JavaObject() = default;
    virtual int callInt(const std::string& method, const std::vector<JavaArg>& args) = 0;
};

class JavaClass {
public:
    virtual ~JavaClass() = default;  // releases the handle
    virtual std::shared_ptr<JavaObject> getStaticObject(const std::string& field) = 0;
    virtual std::shared_ptr<JavaObject> callStaticObject(const std::string& method,
                                                         const std::vector<JavaArg>& args) = 0;
};

class AndroidBridge {
public:
    virtual ~AndroidBridge() = default;
    virtual std::unique_ptr<JavaClass> openClass(const std::string& className) = 0;
};

// The runtime's bridge, adding the desktop one when none is there.
AndroidBridge& androidBridge(Runtime& runtime);

}  // namespace engine
