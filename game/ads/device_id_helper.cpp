/*
 * Asks the Android plugin for an identifier and hands the outcome to a callback. getDeviceID()
 * goes straight to realGet(), or first polls for a permission through the receiver component. The
 * plugin answers realGet() at once with a code, or later by a message that reaches receive(), as
 * does the end of the wait. inst() binds the receiver to the helper it returns, so it has to come
 * before a fetch.
 */
#include "game/ads/device_id_helper.h"

#include <stdexcept>

#include "engine/core/game_clock.h"
#include "engine/core/runtime.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/device_id.h"
#include "engine/platform/permissions.h"
#include "engine/ui/label.h"

namespace game {

std::shared_ptr<DeviceIDHelper> DeviceIDHelper::_inst;

std::string oaidErrorMessage(int code) {
    switch (static_cast<OAIDSdkErrorCode>(code)) {
        case OAIDSdkErrorCode::INIT_ERROR_MANUFACTURER_NOSUPPORT: return "不支持的设备厂商";
        case OAIDSdkErrorCode::INIT_ERROR_DEVICE_NOSUPPORT: return "不支持的设备";
        case OAIDSdkErrorCode::INIT_ERROR_LOAD_CONFIGFILE: return "加载配置文件出错";
        case OAIDSdkErrorCode::INIT_HELPER_CALL_ERROR: return "反射调用出错";
        default: return "unknow err.";
    }
}

namespace {
std::string deviceUniqueIdentifier() {
    engine::Runtime* rt = engine::Runtime::current();
    return rt ? engine::deviceIdentity(*rt).deviceUniqueIdentifier() : std::string();
}
}  // namespace

// ---- DeviceIDHelperObject

void DeviceIDHelperObject::waitResult(float timeout) {
    timer = timeout;
    waiting = true;
}

void DeviceIDHelperObject::onOAIDRecv(const std::string& oaid) {
    // A message that arrives after the wait has run out is dropped, since onFrame() has already
    // reported an empty result.
    if (cbFunc && waiting) {
        auto f = cbFunc;
        f(oaid);
        waiting = false;
        timer = 0;
    }
}

void DeviceIDHelperObject::waitFor(std::function<bool()> c, std::function<void(bool)> f, float timeout) {
    condition = std::move(c);
    runFunc = std::move(f);
    tiemrWaitFor = timeout;
}

bool DeviceIDHelperObject::onMessage(std::string_view method, std::string_view argument) {
    if (method != "onOAIDRecv") return false;
    onOAIDRecv(std::string(argument));
    return true;
}

void DeviceIDHelperObject::onFrame() {
    const float dt = runtime().clock().deltaTime();  // scaled: a paused game stops the waits
    // With waitResult(5) and frames of 0.5 s the timer reaches zero on the tenth frame; the empty
    // string then makes receive() report a failure.
    if (timer > 0) {
        timer -= dt;
        if (timer <= 0) {
            waiting = false;
            timer = 0;
            if (cbFunc) {
                auto f = cbFunc;
                f("");
            }
        }
    }
    if (condition && runFunc) {
        // The condition is tested before time is counted, so a grant seen on the last frame still
        // wins. With a timeout of zero or less there is no expiry: polling goes on until the
        // condition holds.
        if (condition()) {
            // Both slots are emptied before the call, so the callback can start another waitFor()
            // without losing it.
            auto f = std::move(runFunc);
            condition = nullptr;
            runFunc = nullptr;
            tiemrWaitFor = 0;
            f(true);
        } else if (tiemrWaitFor > 0) {
            tiemrWaitFor -= dt;
            if (tiemrWaitFor <= 0) {
                auto f = std::move(runFunc);
                condition = nullptr;
                runFunc = nullptr;
                tiemrWaitFor = 0;
                f(false);
            }
        }
    }
}

// ---- DeviceIDHelper

DeviceIDHelper* DeviceIDHelper::inst() {
    // The receiver now reports to the new helper, so the old one can never hear its answer.
    if (_inst) _inst->answerSuperseded();
    auto made = std::make_shared<DeviceIDHelper>();
    if (engine::Runtime* rt = engine::Runtime::current()) made->helper = rt->findFirst<DeviceIDHelperObject>();
    if (auto* h = made->helper.get()) {
        // Weak, so the receiver does not keep a replaced helper alive; the lock holds the helper
        // through receive() even if the callback replaces _inst.
        std::weak_ptr<DeviceIDHelper> weak = made;
        h->setCbFunc([weak](const std::string& oaid) {
            if (auto self = weak.lock()) self->receive(oaid);
        });
    }
    _inst = made;
    return made.get();
}

void DeviceIDHelper::fail(const DeviceIDCallback& cb, const std::string& message) {
    if (!cb) return;
    // The error lives only during the call, so a callback must copy the text it wants to keep.
    std::runtime_error error(message);
    cb(&error, {deviceUniqueIdentifier()});
}

void DeviceIDHelper::answerSuperseded() {
    if (!m_awaiting) return;
    m_awaiting = false;
    auto cb = cbFunc;
    cbFunc = nullptr;
    fail(cb, "superseded by a newer request");
}

void DeviceIDHelper::getDeviceID(DeviceIDCallback cb, bool onlyOAID) {
    if (onlyOAID) {
        realGet(std::move(cb), false);
        return;
    }
    engine::Runtime* rt = engine::Runtime::current();
    if (!rt) return fail(cb, "no runtime");
    const std::string permission = "android.permission.READ_PHONE_STATE";
    engine::permissions(*rt).request(permission);
    auto* h = helper.get();
    if (!h) return fail(cb, "no receiver object " + helperName + " in the loaded scenes");
    std::weak_ptr<DeviceIDHelper> weak = shared_from_this();
    h->waitFor([rt, permission] { return engine::permissions(*rt).granted(permission); },
               [weak, cb, onlyOAID](bool granted) {
                   auto self = weak.lock();
                   // A grant counts only while this helper exists; if inst() has replaced it, the
                   // caller gets the failure answer instead of silence.
                   if (granted && self) self->realGet(cb, onlyOAID);
                   else fail(cb, "wait permission timeout");
               },
               30);
}

void DeviceIDHelper::realGet(DeviceIDCallback cb, bool /*onlyOAID*/) {
    answerSuperseded();
    cbFunc = nullptr;
    std::string failure;
    try {
        engine::Runtime* rt = engine::Runtime::current();
        if (!rt) throw std::runtime_error("no runtime");
        engine::AndroidBridge& bridge = engine::androidBridge(*rt);
        // Both class handles close when the guard is left, on every path.
        auto player = bridge.openClass(playerClass);
        auto activity = player->getStaticObject("currentActivity");
        auto pluginType = bridge.openClass(pluginClass);
        auto plugin = pluginType->callStaticObject("inst", {});
        if (!plugin) throw engine::BridgeError(pluginClass + ".inst returned no object");
        auto* h = helper.get();
        if (!h) throw std::runtime_error("no receiver object " + helperName + " in the loaded scenes");
        // Armed before the plugin is asked, because onOAIDRecv() ignores messages while no wait
        // runs. After an immediate failure the countdown still ends, but receive() finds no cbFunc
        // and returns.
        h->waitResult(5);
        int code = plugin->callInt("GetDeviceID", {activity, helperName, std::string("onOAIDRecv")});
        // Only this branch moves cb away; other codes leave it intact for fail(). Code 1008612,
        // for example, ends as "不支持的设备".
        if (code == static_cast<int>(OAIDSdkErrorCode::INIT_ERROR_RESULT_DELAY)) {
            cbFunc = std::move(cb);
            m_awaiting = true;
            return;
        }
        failure = oaidErrorMessage(code);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    fail(cb, failure);
}

void DeviceIDHelper::receive(const std::string& oaid) {
    if (!cbFunc) return;
    // Cleared before the callback, so a fetch begun inside it does not answer this caller again as
    // superseded.
    m_awaiting = false;
    auto cb = cbFunc;  // kept, as the plugin's contract has it: a fetch is answered once by the receiver
    if (!oaid.empty()) cb(nullptr, {oaid});
    else fail(cb, "unknow error.");
}

// ---- Main

void Main::onBtn() {
    if (auto* l = logdb.get()) l->setText("");
    engine::Ref<Main> self(this);
    // On a second press during a pending fetch, inst() answers the first one into the label just
    // cleared, and the new answer is appended below it.
    DeviceIDHelper::inst()->getDeviceID(
        [self](const std::exception* error, const std::vector<std::string>& ids) {
            // The answer can come seconds later, when this component or its label may be gone.
            Main* m = self.get();
            if (!m || !m->logdb) return;
            std::string text = m->logdb->getText();
            if (error) text += std::string(error->what()) + "\r\n";
            for (auto& id : ids) text += "id: " + id + "\r\n";
            m->logdb->setText(text);
        },
        true);
}

}  // namespace game
