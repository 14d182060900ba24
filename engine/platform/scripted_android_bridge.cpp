/*
 * Imitates the Java side of the bridge from settings held on the bridge object. A class handle
 * gives out an activity or a plugin, the plugin's call records its arguments and may queue a
 * message, and beginFrame sends queued messages once they are due. Handles and plugins keep a
 * reference to the bridge, so it must outlive them.
 */
#include "engine/platform/scripted_android_bridge.h"
#include "engine/core/game_clock.h"

#include "engine/core/platform.h"

namespace engine {

class ScriptedPlugin : public JavaObject {
public:
    explicit ScriptedPlugin(ScriptedAndroidBridge& b) : m_bridge(b) {}
    int callInt(const std::string& method, const std::vector<JavaArg>& args) override {
        // The checks run in this order, and a call that fails any of them throws before it is
        // counted or recorded.
        if (method != "GetDeviceID" || args.size() != 3) throw BridgeError("java.lang.NoSuchMethodError: " + method);
        if (!m_bridge.javaError.empty()) throw BridgeError(m_bridge.javaError);
        auto* activity = std::get_if<std::shared_ptr<JavaObject>>(&args[0]);
        auto* object = std::get_if<std::string>(&args[1]);
        auto* target = std::get_if<std::string>(&args[2]);
        if (!object || !target) throw BridgeError("java.lang.IllegalArgumentException: GetDeviceID");
        ++m_bridge.m_calls;
        // False for a null object or for text in the first argument; the call still goes on.
        m_bridge.m_activityGiven = activity && *activity;
        m_bridge.m_lastObject = *object;
        m_bridge.m_lastMethod = *target;
        // Only this code with a message set queues an answer. A call at 10.0 with a delay of 0.5
        // falls due at 10.5.
        if (m_bridge.code == 1008614 && m_bridge.message)
            m_bridge.m_pending.push_back({m_bridge.m_runtime.clock().unscaledTime() + m_bridge.messageDelay, *object,
                                          *target, *m_bridge.message});
        return m_bridge.code;
    }

private:
    ScriptedAndroidBridge& m_bridge;
};

class ActivityObject : public JavaObject {
public:
    int callInt(const std::string& method, const std::vector<JavaArg>&) override {
        throw BridgeError("java.lang.NoSuchMethodError: " + method);
    }
};

class ScriptedJavaClass : public JavaClass {
public:
    ScriptedJavaClass(ScriptedAndroidBridge& b, std::string name) : m_bridge(b), m_name(std::move(name)) {
        // Raised here and lowered in the destructor, so m_open is the number of handles still
        // alive.
        ++m_bridge.m_open;
    }
    ~ScriptedJavaClass() override { --m_bridge.m_open; }
    std::shared_ptr<JavaObject> getStaticObject(const std::string& field) override {
        if (field == "currentActivity") return std::make_shared<ActivityObject>();
        throw BridgeError("java.lang.NoSuchFieldError: " + m_name + "." + field);
    }
    std::shared_ptr<JavaObject> callStaticObject(const std::string& method, const std::vector<JavaArg>&) override {
        if (method == "inst") return std::make_shared<ScriptedPlugin>(m_bridge);
        throw BridgeError("java.lang.NoSuchMethodError: " + m_name + "." + method);
    }

private:
    ScriptedAndroidBridge& m_bridge;
    std::string m_name;
};

ScriptedAndroidBridge::~ScriptedAndroidBridge() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_threadsLock);
        threads.swap(m_threads);
    }
    // Joined after the lock is released; destroying a thread that is still joinable would end the
    // program.
    for (auto& t : threads) t.join();
}

std::unique_ptr<JavaClass> ScriptedAndroidBridge::openClass(const std::string& className) {
    // Tests for a prefix, so classes outside it still open when the plugin is missing.
    if (pluginMissing && className.rfind("com.ovra.", 0) == 0)
        throw BridgeError("java.lang.ClassNotFoundException: " + className);
    return std::make_unique<ScriptedJavaClass>(*this, className);
}

void ScriptedAndroidBridge::send(const std::string& object, const std::string& method, const std::string& text) {
    Runtime* rt = &m_runtime;
    // Captures copies of the strings, since a worker may run after send has returned.
    auto deliver = [rt, object, method, text] { rt->sendMessage(object, method, text); };
    if (!fromThread) return deliver();
    if constexpr (!kThreadsAvailable) return rt->post(deliver);  // a page without threads
    std::lock_guard lock(m_threadsLock);
    m_threads.emplace_back([rt, deliver] { rt->post(deliver); });
}

void ScriptedAndroidBridge::beginFrame() {
    const double now = m_runtime.clock().unscaledTime();
    std::vector<Pending> due;
    // Due messages are moved out before any is sent, because a receiver may call the plugin again
    // and grow m_pending. The 1e-9 margin lets a message due at 10.5 go when rounding leaves the
    // clock just short.
    std::erase_if(m_pending, [&](const Pending& p) {
        if (p.due > now + 1e-9) return false;
        due.push_back(p);
        return true;
    });
    for (auto& p : due) send(p.object, p.method, p.text);
}

}  // namespace engine
