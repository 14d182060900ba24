#pragma once
// The desktop's side of the platform interfaces: no Android bridge (every call fails with a
// clear error), no runtime permissions (none granted), a random device identifier kept in
// the data directory. Each is a runtime system; the accessors in the interface headers add
// them on first use.

#include <string>

#include "engine/core/runtime.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/device_id.h"
#include "engine/platform/permissions.h"

namespace engine {

class DesktopAndroidBridge : public RuntimeSystem, public AndroidBridge {
public:
    explicit DesktopAndroidBridge(Runtime&) {}
    std::unique_ptr<JavaClass> openClass(const std::string& className) override;
};

class DesktopPermissions : public RuntimeSystem, public Permissions {
public:
    explicit DesktopPermissions(Runtime&) {}
    bool granted(const std::string&) const override { return false; }
    void request(const std::string& permission) override;
};

class DesktopDeviceIdentity : public RuntimeSystem, public DeviceIdentity {
public:
    explicit DesktopDeviceIdentity(Runtime& runtime);
    std::string deviceUniqueIdentifier() override;

private:
    Runtime& m_runtime;
    std::string m_id;  // read or made on first use
};

}  // namespace engine
