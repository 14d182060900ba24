#pragma once
// An animator: named parameters (float, bool, trigger), states, and transitions between
// them on conditions over the parameters. Each state names a look (sprite_look.h) that the
// sprite on the same object draws with; a transition may blend the looks over a duration.
//
// Each frame (game time; a paused game stands still) the animator takes at most one
// transition: first those from any state ("*"), then those from the current state, each
// in the order given. A transition fires when all its conditions hold (and, with an exit
// time, once the state has run that long); triggers it tests are then consumed. Triggers
// stay set until a transition uses them or resetTrigger.
//
// Scene file:
//   {"type": "Animator",
//    "parameters": {"speed": 0.0, "jump": false, "die": "trigger"},
//    "states": [{"name": "idle", "look": {"tint": "#ffffff", "scale": [1, 1],
//                "shape": "ellipse", "rotation": 0, "offset": [0, 0],
//                "pulse": [amount, rateHz], "visible": true}}, ...],
//    "defaultState": "idle",                              (else the first state)
//    "transitions": [{"from": "idle", "to": "walk", "when": [["speed", ">", 0.1]],
//                     "exitTime": 0.5, "duration": 0.1},
//                    {"from": "*", "to": "dead", "when": [["die"]]},
//                    {"from": "jump", "to": "idle", "when": [["jump", false]]}],
//    "speed": 1}
//   Conditions: [name] (bool true / trigger set), [name, false], [name, ">" | "<" | "==" | "!=", number].

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/result.h"
#include "engine/render/sprite_look.h"

namespace engine {

class ComponentRegistry;

enum class ParameterKind { Float, Bool, Trigger };

struct AnimatorCondition {
    enum class Test { IsTrue, IsFalse, Greater, Less, Equals, NotEquals };
    std::string parameter;
    Test test = Test::IsTrue;
    float threshold = 0;
};

struct AnimatorTransition {
    std::string from;  // a state, or "*" for any state (never into the state it is in)
    std::string to;
    std::vector<AnimatorCondition> conditions;  // all must hold
    float exitTime = -1;                        // seconds in `from` before it may fire; < 0: at any time
    float duration = 0;                         // seconds over which the look blends into the new state's
};

struct AnimatorState {
    std::string name;
    SpriteLook look;
};

class Animator : public Component, public SpriteLookSource {
public:
    Animator();
    ~Animator() override;
    float speed = 1.0f;  // multiplies the frame time

    // Set-up. The first state added is the default one unless setDefaultState names another.
    void addParameter(std::string name, ParameterKind kind, float defaultValue = 0);
    void addState(AnimatorState state);
    void setDefaultState(std::string name);
    void addTransition(AnimatorTransition transition);
    // Reads the scene-file form above; on a failure changes nothing.
    Status configure(const nlohmann::json& config);
    // Its scene-file keys (animator.cpp).
    static void fields(Fields<Animator>& f);

    // Parameters. An unknown name, or one of another kind, logs a warning and does nothing.
    void setFloat(std::string_view name, float value);
    void setBool(std::string_view name, bool value);
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    float getFloat(std::string_view name) const;
    bool getBool(std::string_view name) const;  // for a trigger: whether it is set
    bool hasParameter(std::string_view name) const { return find(name) != nullptr; }

    const std::string& currentState() const;
    bool isInState(std::string_view name) const { return currentState() == name; }
    float stateTime() const { return m_stateTime; }  // seconds in the current state
    // The look to draw with now (blended during a transition, the pulse applied).
    const SpriteLook& look() const { return m_look; }
    const SpriteLook* spriteLook() const override { return enabled() ? &m_look : nullptr; }

    // Back to the default state with every parameter at its default, then evaluates at once
    // with a zero time step, so this frame already shows the default pose.
    void resetToDefault();
    // Takes a transition if one is due, then advances `dt` seconds. The frame calls it.
    void update(float dt);

    void onFrame() override;

private:
    struct Parameter {
        std::string name;
        ParameterKind kind;
        float value = 0, defaultValue = 0;
    };
    Parameter* find(std::string_view name);
    const Parameter* find(std::string_view name) const;
    Parameter* findKind(std::string_view name, ParameterKind kind, const char* op);
    int stateIndex(std::string_view name) const;
    bool holds(const AnimatorTransition& t) const;
    Status configureParts(const nlohmann::json& config);
    void enter(int state, float blendSeconds);
    void refreshLook();

    std::vector<Parameter> m_parameters;
    std::vector<AnimatorState> m_states;
    std::vector<AnimatorTransition> m_transitions;
    std::string m_defaultState;
    int m_current = -1;
    float m_stateTime = 0;
    SpriteLook m_from;  // look when the last transition began
    float m_blendTime = 0, m_blendDuration = 0;
    SpriteLook m_look;
    // Scene-file keys arrive in any order; they are read together once the file is built.
    std::unique_ptr<nlohmann::json> m_pendingConfig;
    std::vector<std::string> m_warned;  // unknown parameter names already reported
};

void registerAnimComponents(ComponentRegistry& registry);

}  // namespace engine
