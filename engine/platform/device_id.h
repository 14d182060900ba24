#pragma once
// The device's unique identifier, the fallback when no advertising identifier can be had.
//
// On the desktop it is a random identifier made at first run and kept in the data directory
// (file "device_id"), never a hardware serial or anything else about the machine; without a
// data directory it lasts for the run. Reached as runtime.system<DeviceIdentity>();
// deviceIdentity(runtime) adds the desktop one when none is there.

#include <filesystem>
#include <string>

namespace engine {

class Runtime;

class DeviceIdentity {
public:
    virtual ~DeviceIdentity() = default;
    virtual std::string deviceUniqueIdentifier() = 0;
};

DeviceIdentity& deviceIdentity(Runtime& runtime);

// 32 lowercase hex digits from the system's random source.
std::string randomDeviceId();
class AsyncFileWriter;

// The identifier kept in `dir`/device_id: read when it is well formed, else made and
// written (atomically; through `writer` when given, off the caller's thread). An empty `dir`
// gives a fresh one each call.
std::string loadOrCreateDeviceId(const std::filesystem::path& dir, AsyncFileWriter* writer = nullptr);

}  // namespace engine
