#pragma once
// Game time. Scaled time stands still at time scale 0 (pause); unscaled time always runs.
// Physics runs in fixed steps of `fixedDeltaTime` taken from scaled time.

#include <cstdint>

namespace engine {

class GameClock {
public:
    float timeScale() const { return m_timeScale; }
    void setTimeScale(float scale) { m_timeScale = scale < 0 ? 0 : scale; }

    // Seconds of game time since start; during a physics step, the time of that step.
    double time() const { return m_inFixedStep ? m_fixedTime : m_time; }
    // Real seconds since start.
    double unscaledTime() const { return m_unscaledTime; }
    // This frame's duration in game time (the fixed step inside a physics step).
    float deltaTime() const { return m_inFixedStep ? m_fixedDeltaTime : m_deltaTime; }
    // This frame's real duration, capped as deltaTime is (a stall is one long frame, not many).
    float unscaledDeltaTime() const { return m_unscaledDeltaTime; }
    float fixedDeltaTime() const { return m_fixedDeltaTime; }
    void setFixedDeltaTime(float dt) { m_fixedDeltaTime = dt > 0 ? dt : m_fixedDeltaTime; }
    uint64_t frameCount() const { return m_frameCount; }  // frames completed
    // Frames begun so far: 0 before the first frame, 1 during it. Routines wait on this.
    uint64_t frameSerial() const { return m_frameSerial; }
    bool inFixedStep() const { return m_inFixedStep; }
    // How far this frame's time has gone past the last physics step, in steps (0..1): what
    // drawing uses to place moving bodies between the last two steps.
    float fixedStepFraction() const {
        float f = static_cast<float>(m_accumulator / m_fixedDeltaTime);
        return f < 0 ? 0 : (f > 1 ? 1 : f);
    }

    // Runtime side: start a frame that took `realDelta` seconds, counted as at most
    // `maxDelta` for every per-frame step; returns the scaled delta. Unscaled time itself
    // follows the real seconds, so real-time waits end on time even across a stall.
    float beginFrame(float realDelta, float maxDelta);
    // Runtime side: how many fixed steps this frame owes (at most `maxSteps`).
    int takeFixedSteps(int maxSteps);
    void beginFixedStep();
    void endFixedStep();
    void endFrame() { ++m_frameCount; }

private:
    float m_timeScale = 1.0f;
    double m_time = 0, m_unscaledTime = 0, m_fixedTime = 0;
    float m_deltaTime = 0, m_unscaledDeltaTime = 0;
    float m_fixedDeltaTime = 0.02f;
    double m_accumulator = 0;
    uint64_t m_frameCount = 0;
    uint64_t m_frameSerial = 0;
    bool m_inFixedStep = false;
};

}  // namespace engine
