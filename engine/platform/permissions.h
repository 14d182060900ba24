#pragma once
// Runtime permissions of the device ("android.permission.READ_PHONE_STATE"): ask whether one
// is granted, ask the player for one. The answer to a request comes later; poll granted().
//
// Reached as runtime.system<Permissions>(); permissions(runtime) adds the desktop one when
// none is there. The desktop has no such permissions and grants none, so code that waits
// for one runs into its time-out, as on a phone whose player says no.

#include <string>

namespace engine {

class Runtime;

class Permissions {
public:
    virtual ~Permissions() = default;
    virtual bool granted(const std::string& permission) const = 0;
    virtual void request(const std::string& permission) = 0;
};

Permissions& permissions(Runtime& runtime);

}  // namespace engine
