#include "engine/core/game_clock.h"

#include <algorithm>

namespace engine {

float GameClock::beginFrame(float realDelta, float maxDelta) {
    realDelta = std::max(0.0f, realDelta);
    ++m_frameSerial;
    m_unscaledTime += realDelta;
    m_unscaledDeltaTime = std::min(realDelta, maxDelta);
    m_deltaTime = m_unscaledDeltaTime * m_timeScale;
    m_time += m_deltaTime;
    m_accumulator += m_deltaTime;
    return m_deltaTime;
}

int GameClock::takeFixedSteps(int maxSteps) {
    int steps = 0;
    // A small tolerance keeps 0.02 s steps from drifting a step late through float error.
    while (m_accumulator + 1e-7 >= m_fixedDeltaTime && steps < maxSteps) {
        m_accumulator -= m_fixedDeltaTime;
        ++steps;
    }
    // When far behind (a long stall), drop the debt rather than spiral.
    if (steps == maxSteps && m_accumulator > m_fixedDeltaTime) m_accumulator = 0;
    return steps;
}

void GameClock::beginFixedStep() {
    m_inFixedStep = true;
    m_fixedTime += m_fixedDeltaTime;
}

void GameClock::endFixedStep() { m_inFixedStep = false; }

}  // namespace engine
