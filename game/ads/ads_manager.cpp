/*
 * Routes requests for rewarded advertisements to one of two networks and reports the outcome to a
 * component of the caller's scene object. Creation picks the ids for the platform, initialises the
 * global network and asks it for a rewarded and an interstitial placement. A show request goes to
 * the China manager when the region flag is set; otherwise the first live listener on the object
 * is found and handed to the global network inside a wrapper. That wrapper and the broker share
 * the pending flag, which admits one global show at a time and drops when the show completes or
 * fails.
 */
#include "game/ads/ads_manager.h"

#include "engine/core/scene_object.h"
#include "engine/platform/ad_networks.h"
#include "engine/platform/platform_info.h"
#include "game/ads/china_ads_manager.h"

namespace game {

namespace {

// The network holds listeners by shared pointer; these forward to a component only while it
// lives, so an answer that comes after its listener went is dropped, never a dangling call.
class BrokerListener : public engine::AdsInitializationListener, public engine::AdsLoadListener {
public:
    explicit BrokerListener(AdsManager* m) : m_broker(m) {}
    void OnInitializationComplete() override {
        if (auto* b = m_broker.get()) b->OnInitializationComplete();
    }
    void OnInitializationFailed(AdsInitializationError e, const std::string& m) override {
        if (auto* b = m_broker.get()) b->OnInitializationFailed(e, m);
    }
    void OnAdsAdLoaded(const std::string& p) override {
        if (auto* b = m_broker.get()) b->OnAdsAdLoaded(p);
    }
    void OnAdsFailedToLoad(const std::string& p, AdsLoadError e, const std::string& m) override {
        if (auto* b = m_broker.get()) b->OnAdsFailedToLoad(p, e, m);
    }

private:
    engine::Ref<AdsManager> m_broker;
};

// Stands between the network and the component that asked for the show. The network may hold it
// past the component's life, so calls pass on only while m_owner still refers to a live component;
// the end of the show is reported through m_ended either way.
class ExpiringShowListener : public engine::AdsShowListener {
public:
    ExpiringShowListener(engine::Ref<engine::Component> owner, IAdsShowListener* target, std::function<void()> ended)
        : m_owner(std::move(owner)), m_target(target), m_ended(std::move(ended)) {}
    void OnAdsShowStart(const std::string& p) override {
        if (m_owner) m_target->OnAdsShowStart(p);
    }
    void OnAdsShowClick(const std::string& p) override {
        if (m_owner) m_target->OnAdsShowClick(p);
    }
    void OnAdsShowComplete(const std::string& p, AdsShowCompletionState s) override {
        // Runs before the forward, and whether or not the owner lives. The pending flag is thus
        // down when the listener hears the result, so it may ask for another show from inside its
        // callback, and a destroyed owner cannot leave the flag up.
        m_ended();
        if (m_owner) m_target->OnAdsShowComplete(p, s);
    }
    void OnAdsShowFailure(const std::string& p, AdsShowError e, const std::string& m) override {
        // A failure ends the show just as completion does, so the flag drops here too.
        m_ended();
        if (m_owner) m_target->OnAdsShowFailure(p, e, m);
    }

private:
    engine::Ref<engine::Component> m_owner;
    IAdsShowListener* m_target;  // the owner itself, seen as a listener: valid while m_owner is
    std::function<void()> m_ended;
};

}  // namespace

engine::GlobalAdNetwork* AdsManager::network() { return &engine::globalAdNetwork(runtime()); }

std::shared_ptr<engine::AdsLoadListener> AdsManager::loadListener() { return std::make_shared<BrokerListener>(this); }

void AdsManager::onCreate() {
    if (engine::runningPlatform() == engine::DevicePlatform::Ios) {
        _gameId = _iOsAdGameId;
        _unitId = _iOsAdUnitId;
        _interstitialId = _iosInterstitial;
    } else {
        _gameId = _androidAdGameId;
        _unitId = _androidAdUnitId;
        _interstitialId = _androidInterstitial;
    }
    auto* n = network();
    // The ids must be chosen before this point, as initialize and both loads read them.
    n->initialize(_gameId, testMode, std::make_shared<BrokerListener>(this));
    engine::log::info(std::string("ovra load ads ") + flagText(n->isInitialized()));
    n->load(_unitId, loadListener());
    n->load(_interstitialId, loadListener());
}

void AdsManager::Load() { LoadFor(isChina); }

void AdsManager::LoadFor(bool china) {
    // With china set nothing is requested here; the China manager loads its own videos.
    if (!china) network()->load(_unitId, loadListener());
}

void AdsManager::ShowAd(engine::SceneObject* listener) { ShowAdFor(listener, isChina); }

void AdsManager::ShowAdFor(engine::SceneObject* listener, bool china) {
    if (china) {
        engine::log::info("is in china");
        ChinaAdsManager::Instance()->ShowRewardAd(listener);
        return;
    }
    engine::log::info("is not in china");
    showGlobalAd(listener);
}

IAdsShowListener* AdsManager::showListenerOf(engine::SceneObject* listener) {
    if (!listener) return nullptr;
    for (auto& c : listener->components())
        if (auto* l = dynamic_cast<IAdsShowListener*>(c.get()); l && !c->isDestroying()) return l;
    return nullptr;
}

void AdsManager::refuseShow(engine::SceneObject* listener, const std::string& placementId) {
    if (IAdsShowListener* l = showListenerOf(listener))
        l->OnAdsShowFailure(placementId, AdsShowError::ALREADY_SHOWING, "an advertisement is already on its way");
}

void AdsManager::showGlobalAd(engine::SceneObject* listener) {
    IAdsShowListener* found = nullptr;
    engine::Component* owner = nullptr;
    if (listener) {
        for (auto& c : listener->components()) {
            if (auto* l = dynamic_cast<IAdsShowListener*>(c.get()); l && !c->isDestroying()) {
                found = l;
                // The same component seen two ways: found takes the calls, owner feeds the Ref
                // that tells whether it still lives.
                owner = c.get();
                break;
            }
        }
    }
    // A null object ends here as well, since found then stays null.
    if (!found) {
        engine::log::error(std::string("listener does not support ads in china ") + flagText(isChina));
        return;
    }
    ShowAd(engine::Ref<engine::Component>(owner), found);
}

void AdsManager::ShowAd(engine::Ref<engine::Component> owner, IAdsShowListener* showListener) {
    engine::log::info("will show ad in ovra");
    if (m_globalPending) {
        engine::log::warning("an advertisement is already on its way; this show request is ignored");
        // Answered all the same: the caller must not wait for an end that never comes.
        if (owner)
            showListener->OnAdsShowFailure(_unitId, AdsShowError::ALREADY_SHOWING,
                                           "an advertisement is already on its way");
        return;
    }
    auto* n = network();
    // Tries again if the network is not initialised yet. Only the state right after this call
    // counts: a network still starting up gets the NOT_INITIALIZED answer below and is not waited
    // for.
    if (!n->isInitialized()) n->initialize(_gameId, testMode, nullptr);
    if (!n->isInitialized()) {
        engine::log::error("ad no initialized");
        // Answered, so that a caller waiting for the end does not wait for good.
        if (owner) showListener->OnAdsShowFailure(_unitId, AdsShowError::NOT_INITIALIZED, "ad no initialized");
        return;
    }
    engine::log::info("Showing Ad: " + _unitId);
    // Raised before show(). If the network answers from inside that call, the flag is cleared
    // there; raising it afterwards would undo the clearing and block later shows.
    m_globalPending = true;
    engine::Ref<AdsManager> self(this);
    n->show(_unitId, std::make_shared<ExpiringShowListener>(std::move(owner), showListener, [self] {
                // The show can outlast the broker, so the flag is reached through a Ref and left
                // alone once the broker is gone.
                if (auto* b = self.get()) b->m_globalPending = false;
            }));
}

void AdsManager::OnInitializationComplete() { engine::log::info("Ovra Ads initialization complete."); }

void AdsManager::OnInitializationFailed(AdsInitializationError error, const std::string& message) {
    engine::log::error(std::string("Ovra Ads Initialization Failed: ") + engine::nameOf(error) + " - " + message);
}

void AdsManager::OnAdsAdLoaded(const std::string& /*placementId*/) { engine::log::info("Loaded Ad: " + _unitId); }

void AdsManager::OnAdsFailedToLoad(const std::string& /*placementId*/, AdsLoadError error, const std::string& message) {
    engine::log::error(std::string("Ovra Ads Load Failed: ") + engine::nameOf(error) + " - " + message);
}

}  // namespace game
