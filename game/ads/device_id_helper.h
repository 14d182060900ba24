#pragma once
// The advertising identifier (OAID) through the game's Android plugin, in one call with a
// result callback: either the OAID alone, or an error with the device's own identifier as
// the fallback. DeviceIDHelperObject, on the scene object "DeviceHelper_Instance_Dont_Delete",
// receives the plugin's message and runs the two time-outs, on game time (they stand still
// while the game is paused).
//
// Every fetch is answered exactly once, also one that a newer fetch takes over (it hears
// "superseded by a newer request"), so a caller never waits for good.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Button;
class Label;
}  // namespace engine

namespace game {

// `error` is null on success; `ids` holds the OAID, or the device identifier on failure.
using DeviceIDCallback = std::function<void(const std::exception* error, const std::vector<std::string>& ids)>;

enum class OAIDSdkErrorCode : int {
    INIT_ERROR_BEGIN = 1008610,
    INIT_ERROR_MANUFACTURER_NOSUPPORT = 1008611,
    INIT_ERROR_DEVICE_NOSUPPORT = 1008612,
    INIT_ERROR_LOAD_CONFIGFILE = 1008613,
    INIT_ERROR_RESULT_DELAY = 1008614,
    INIT_HELPER_CALL_ERROR = 1008615,
};

// The failure text for a plugin code other than INIT_ERROR_RESULT_DELAY ("unknow err." for
// any unknown one, 0 included).
std::string oaidErrorMessage(int code);

class DeviceIDHelperObject : public engine::Component {
public:
    std::function<void(const std::string&)> cbFunc;
    float timer = 0;
    bool waiting = false;
    std::function<bool()> condition;
    std::function<void(bool)> runFunc;
    float tiemrWaitFor = 0;

    void setCbFunc(std::function<void(const std::string&)> f) { cbFunc = std::move(f); }
    void waitResult(float timeout);
    void onOAIDRecv(const std::string& oaid);
    void waitFor(std::function<bool()> c, std::function<void(bool)> f, float timeout);

    bool onMessage(std::string_view method, std::string_view argument) override;

protected:
    void onFrame() override;
};

class DeviceIDHelper : public std::enable_shared_from_this<DeviceIDHelper> {
public:
    static inline const std::string helperName = "DeviceHelper_Instance_Dont_Delete";
    // The plugin's class, and the runtime's Android player class with its current activity.
    static inline const std::string pluginClass = "com.ovra.androidplugin.OAIDHelper";
    static inline const std::string playerClass = "org.seedling.engine.SeedlingPlayer";

    // A new helper each read (see the header note); the one made last is kept in _inst.
    static DeviceIDHelper* inst();
    static std::shared_ptr<DeviceIDHelper> _inst;

    void getDeviceID(DeviceIDCallback cb, bool onlyOAID);

    DeviceIDCallback cbFunc;
    engine::Ref<DeviceIDHelperObject> helper;

    // Whether a result is awaited from the plugin (the pending slot is taken).
    bool awaiting() const { return m_awaiting; }

private:
    void realGet(DeviceIDCallback cb, bool onlyOAID);
    void receive(const std::string& oaid);
    // Answers a pending caller whose fetch can no longer end the ordinary way.
    void answerSuperseded();
    static void fail(const DeviceIDCallback& cb, const std::string& message);
    bool m_awaiting = false;
};

// The test screen: a button fetches the identifier and the label shows the answer.
class Main : public engine::Component {
public:
    engine::Ref<engine::Button> getOaidBtn;
    engine::Ref<engine::Label> logdb;
    void onBtn();
};

}  // namespace game
