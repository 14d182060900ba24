/*
 * Answers three phone services on a desktop: opening a Java class throws, a permission request is
 * only logged, and the device identifier is a random one kept on disk. Each accessor asks the
 * runtime for the interface first and adds the desktop system only when none is registered, so one
 * registered earlier wins.
 */
#include "engine/platform/desktop_platform.h"

#include <cctype>
#include <random>
#include <string_view>

#include "engine/core/async_file_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"

namespace engine {

std::unique_ptr<JavaClass> DesktopAndroidBridge::openClass(const std::string& className) {
    throw BridgeError("no Android runtime on this platform: cannot open Java class " + className);
}

void DesktopPermissions::request(const std::string& permission) {
    log::info("runtime permission " + permission + " does not exist on this platform; not granted");
}

DesktopDeviceIdentity::DesktopDeviceIdentity(Runtime& runtime) : m_runtime(runtime) {}

// The identifier is cached because without a data directory each load makes a different one.
std::string DesktopDeviceIdentity::deviceUniqueIdentifier() {
    // Asked for in a frame: a first run's new identifier is written by the background writer.
    if (m_id.empty()) m_id = loadOrCreateDeviceId(m_runtime.dataDirectory(), &m_runtime.fileWriter());
    return m_id;
}

std::string randomDeviceId() {
    std::random_device source;
    static const char* digits = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 8; ++i) {
        unsigned v = source();
        // Takes the low 16 bits of each draw, lowest digit first: 0x1a2b adds "b2a1". Eight draws
        // give 32 digits.
        for (int k = 0; k < 4; ++k, v >>= 4) id += digits[v & 15u];
    }
    return id;
}

namespace {
// Uppercase digits are refused too, matching what randomDeviceId makes.
bool wellFormedId(std::string_view s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

std::string loadOrCreateDeviceId(const std::filesystem::path& dir, AsyncFileWriter* writer) {
    if (dir.empty()) return randomDeviceId();
    const auto file = dir / "device_id";
    if (auto kept = readFile(file, 256)) {
        // A view into `kept`, so the return below copies it. The newline written after the 32
        // digits must go before the length check.
        std::string_view id = *kept;
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.remove_suffix(1);
        if (wellFormedId(id)) return std::string(id);
        log::warning("device identifier in " + file.string() + " is malformed; making a new one");
    }
    std::string id = randomDeviceId();
    // An error here is not reported itself; the write that follows reports its own failure, and
    // the identifier is returned either way.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    auto report = [](const Status& written) {
        if (!written) log::warning("could not keep the device identifier: " + written.error());
    };
    if (writer) writer->write({{file, id + "\n"}}, report);
    else report(writeFileAtomic(file, id + "\n"));
    return id;
}

AndroidBridge& androidBridge(Runtime& runtime) {
    if (auto* b = runtime.system<AndroidBridge>()) return *b;
    return *runtime.addSystem<DesktopAndroidBridge>(runtime);
}

Permissions& permissions(Runtime& runtime) {
    if (auto* p = runtime.system<Permissions>()) return *p;
    return *runtime.addSystem<DesktopPermissions>(runtime);
}

DeviceIdentity& deviceIdentity(Runtime& runtime) {
    if (auto* d = runtime.system<DeviceIdentity>()) return *d;
    return *runtime.addSystem<DesktopDeviceIdentity>(runtime);
}

}  // namespace engine
