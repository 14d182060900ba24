#pragma once
// The game's one music event, started in the title scene and kept playing into the game scene
// (the manager's object is persistent). "Intensity" only rises unless forced; other parameters
// ("Underground" in tunnels) are set on request.
//
// Scene start: Continue and New game ask this manager, which switches to the next scene in
// the first frame step that finds the bank "Master" loaded, so the next scene's sounds are
// ready when it shows. Two guards a player would otherwise hit: a bank that never loads holds
// the request only kBankWaitSeconds of real time (then the scene loads without it, with a
// warning), and every switch it issues runs game time again, so a game paused by the
// settings panel never arrives frozen.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "game/core/singleton.h"

namespace game {

class MusicManager : public Singleton<MusicManager> {
public:
    float currentAmbienceIntensity = 0;
    bool loaded = false;                      // the bank "Master" has been seen loaded
    std::optional<std::string> currentEvent;  // path of the event last started
    std::array<engine::EventInstance, 2> ambiences;
    int currentId = 0;
    float defaultVolumn = 1.0f;
    bool pressedStart = false;  // a switch to the next scene is pending

    void startEvent(const std::string& eventName);
    void SetParam(const std::string& paramName, float value);
    void SetAmbienceParamter(float param, bool force);
    void SetVolumn(float value);
    void resetVolumn();

    // Lowers the music (kDuckGain, over kDuckSeconds) while something asks for the player's
    // attention: the plant book, a narration panel. Each asker holds the duck under its own
    // name, so one closing does not lift another's; the same call twice changes nothing.
    void duck(const std::string& who, bool on);
    bool ducked() const { return !m_duckers.empty(); }
    static constexpr float kDuckGain = 0.66f;  // -3.6 dB
    static constexpr float kDuckSeconds = 0.3f;

    // Real seconds a start request waits for the bank "Master" before the scene loads anyway.
    static constexpr float kBankWaitSeconds = 5.0f;

    // Requests the switch to the next scene; time scale 1.
    void startGame();
    // Whether a saved game exists.
    bool hasPreviousGame();
    // New game: with a saved game, asks first (popup "restart"; YES clears it and starts);
    // without one, clears and starts at once.
    void restartGame();

    void Save(SerializedGame& save) override;
    void Load(SerializedGame& save) override;

protected:
    void onStart() override;
    void onFrame() override;
    // Own end-of-life step: stops this manager's music with its fade-out. It replaces the
    // base's step, so the cached instance is not cleared here.
    void onDestroy() override;

private:
    engine::EventInstance& currentAmbience();
    void applyVolume();
    float m_waitedRealSeconds = 0;  // real time the pending request has waited for the bank
    float m_volume = 1.0f;          // the volume asked for, before the duck
    float m_duckGain = 1.0f;        // where the duck has got to
    std::vector<std::string> m_duckers;
};

// General number format with the shortest digits that read back as the same float
// ("0.3", "1", "0.0002"; "1e-05" below 0.0001).
std::string formatGeneral(float value);

}  // namespace game
