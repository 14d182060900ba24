#pragma once
// A fake Android side for tests: the identifier plugin answers GetDeviceID with a chosen
// code and, for the delayed-result code, later sends its message (the identifier, maybe
// empty) to the object and method it was told, through Runtime::sendMessage on the game
// thread, optionally starting from a thread of its own. It counts open class handles, so a
// test sees that every path releases them.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/platform/android_bridge.h"

namespace engine {

class ScriptedAndroidBridge : public RuntimeSystem, public AndroidBridge {
public:
    explicit ScriptedAndroidBridge(Runtime& runtime) : m_runtime(runtime) {}
    ~ScriptedAndroidBridge() override;

    int code = 1008614;                  // what GetDeviceID returns
    std::optional<std::string> message;  // sent after `messageDelay` real seconds; none: never
    float messageDelay = 0.5f;
    bool fromThread = false;     // the message starts on a thread of the plugin's own
    bool pluginMissing = false;  // opening the plugin class fails as on a phone without it
    std::string javaError;       // non-empty: GetDeviceID throws this Java error

    std::unique_ptr<JavaClass> openClass(const std::string& className) override;
    void beginFrame() override;

    int openHandles() const { return m_open; }
    int calls() const { return m_calls; }
    const std::string& lastObject() const { return m_lastObject; }
    const std::string& lastMethod() const { return m_lastMethod; }
    bool lastActivityGiven() const { return m_activityGiven; }

private:
    friend class ScriptedJavaClass;
    friend class ScriptedPlugin;
    struct Pending {
        double due;
        std::string object, method, text;
    };
    void send(const std::string& object, const std::string& method, const std::string& text);
    Runtime& m_runtime;
    int m_open = 0;
    int m_calls = 0;
    std::string m_lastObject, m_lastMethod;
    bool m_activityGiven = false;
    std::vector<Pending> m_pending;
    std::mutex m_threadsLock;
    std::vector<std::thread> m_threads;
};

}  // namespace engine
