#pragma once
// The global advertising network: initialise with a game identifier, load placements and
// show them, each answered through a listener. The callback names and enumerations are the
// network's own, so that an Android build can put its real SDK behind this interface.
//
// Listeners are held by shared pointer for as long as an answer is due; a caller that may
// go away first hands in a small forwarding listener that checks its target (the network
// never calls through a raw pointer kept across frames).
// Every listener call reaches the game thread: an implementation whose SDK answers on a
// thread of its own hands the call to Runtime::post.
//
// Reached as runtime.system<GlobalAdNetwork>(); adNetworks(runtime) (ad_networks.h) adds the
// one chosen by the settings when none is there.

#include <memory>
#include <string>

namespace engine {

enum class AdsShowCompletionState { SKIPPED = 0, COMPLETED = 1, UNKNOWN = 2 };
enum class AdsShowError {
    NOT_INITIALIZED = 0,
    NOT_READY = 1,
    VIDEO_PLAYER_ERROR = 2,
    INVALID_ARGUMENT = 3,
    NO_CONNECTION = 4,
    ALREADY_SHOWING = 5,
    INTERNAL_ERROR = 6,
    UNKNOWN = 7
};
enum class AdsLoadError {
    INITIALIZE_FAILED = 0,
    INTERNAL_ERROR = 1,
    INVALID_ARGUMENT = 2,
    NO_FILL = 3,
    TIMEOUT = 4,
    UNKNOWN = 5
};
enum class AdsInitializationError { UNKNOWN = 0, INTERNAL_ERROR = 1, INVALID_ARGUMENT = 2, AD_BLOCKER_DETECTED = 3 };

// The names as the log writes them ("NO_FILL").
const char* nameOf(AdsShowCompletionState v);
const char* nameOf(AdsShowError v);
const char* nameOf(AdsLoadError v);
const char* nameOf(AdsInitializationError v);

class AdsInitializationListener {
public:
    virtual ~AdsInitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(AdsInitializationError error, const std::string& message) = 0;
};

class AdsLoadListener {
public:
    virtual ~AdsLoadListener() = default;
    virtual void OnAdsAdLoaded(const std::string& placementId) = 0;
    virtual void OnAdsFailedToLoad(const std::string& placementId, AdsLoadError error, const std::string& message) = 0;
};

// How one shown advertisement went. It ends with exactly one OnAdsShowComplete or
// OnAdsShowFailure.
class AdsShowListener {
public:
    virtual ~AdsShowListener() = default;
    virtual void OnAdsShowStart(const std::string& placementId) = 0;
    virtual void OnAdsShowClick(const std::string& placementId) = 0;
    virtual void OnAdsShowComplete(const std::string& placementId, AdsShowCompletionState state) = 0;
    virtual void OnAdsShowFailure(const std::string& placementId, AdsShowError error, const std::string& message) = 0;
};

class GlobalAdNetwork {
public:
    virtual ~GlobalAdNetwork() = default;
    // Starts initialisation; `listener` (may be null) hears how it ended.
    virtual void initialize(const std::string& gameId, bool testMode,
                            std::shared_ptr<AdsInitializationListener> listener) = 0;
    virtual bool isInitialized() const = 0;
    virtual void load(const std::string& placementId, std::shared_ptr<AdsLoadListener> listener) = 0;
    virtual void show(const std::string& placementId, std::shared_ptr<AdsShowListener> listener) = 0;
};

}  // namespace engine
