/*
 * Drives a sprite's look from a state machine whose transitions depend on named parameters. Game
 * code sets parameters at any time; once a frame onFrame() passes the scaled time to update(),
 * which takes at most one transition and has refreshLook() work out m_look from the current state,
 * the running blend and the pulse. States are referred to by name in transitions and by index in
 * m_current, where -1 means there is no state yet. Scene files come in through fields(), which
 * gathers the keys of one animator so that configure() can check and apply them together, or leave
 * the animator unchanged.
 */
#include "engine/anim/animator.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/content/component_registry.h"
#include "engine/content/field.h"
#include "engine/core/game_clock.h"
#include "engine/core/json_io.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

// Both are defined here, where nlohmann::json is a complete type, because destroying the pointer
// held in m_pendingConfig needs that.
Animator::Animator() = default;
Animator::~Animator() = default;

// All kinds share one float for their value: booleans and triggers are reduced to 0 or 1, and a
// trigger starts unset whatever default is given. Adding a name again replaces its kind, default
// and current value in place, so names stay unique.
void Animator::addParameter(std::string name, ParameterKind kind, float defaultValue) {
    if (kind != ParameterKind::Float) defaultValue = defaultValue != 0 ? 1.0f : 0.0f;
    if (kind == ParameterKind::Trigger) defaultValue = 0;
    if (Parameter* p = find(name)) {
        *p = {std::move(name), kind, defaultValue, defaultValue};
        return;
    }
    m_parameters.push_back({std::move(name), kind, defaultValue, defaultValue});
}

// The first state added becomes the default unless a default was named earlier. In that case
// m_current stays at -1 until the state with that name arrives, so the order of calls is free.
// Duplicate names are not refused here, and stateIndex() would find the first one.
void Animator::addState(AnimatorState state) {
    if (m_defaultState.empty()) m_defaultState = state.name;
    m_states.push_back(std::move(state));
    if (m_current < 0 && stateIndex(m_defaultState) >= 0) {
        m_current = stateIndex(m_defaultState);
        refreshLook();
    }
}

// Moves to the new default only while no time has passed in the current state, so an animator that
// is already running is not thrown out of its state. A name without a state is kept and takes
// effect through addState() or resetToDefault().
void Animator::setDefaultState(std::string name) {
    m_defaultState = std::move(name);
    if (m_stateTime == 0 && stateIndex(m_defaultState) >= 0) {
        m_current = stateIndex(m_defaultState);
        refreshLook();
    }
}

void Animator::addTransition(AnimatorTransition transition) { m_transitions.push_back(std::move(transition)); }

Animator::Parameter* Animator::find(std::string_view name) {
    for (auto& p : m_parameters)
        if (p.name == name) return &p;
    return nullptr;
}

const Animator::Parameter* Animator::find(std::string_view name) const {
    for (auto& p : m_parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// Returns null both for an unknown name and for a parameter of another kind, so setters leave a
// mismatched parameter untouched.
Animator::Parameter* Animator::findKind(std::string_view name, ParameterKind kind, const char* op) {
    Parameter* p = find(name);
    if (p && p->kind == kind) return p;
    // Once per name: game code sets parameters every frame.
    for (const auto& w : m_warned)
        if (w == name) return nullptr;
    // The name alone is remembered, not the operation or the kind: after a failed setFloat on a
    // name, a failed setBool on the same name stays silent.
    m_warned.emplace_back(name);
    log::warning(std::string("animator: ") + op + ": no " +
                 (kind == ParameterKind::Float  ? "float"
                  : kind == ParameterKind::Bool ? "bool"
                                                : "trigger") +
                 " parameter '" + std::string(name) + "'");
    return nullptr;
}

void Animator::setFloat(std::string_view name, float value) {
    if (Parameter* p = findKind(name, ParameterKind::Float, "setFloat")) p->value = value;
}

void Animator::setBool(std::string_view name, bool value) {
    if (Parameter* p = findKind(name, ParameterKind::Bool, "setBool")) p->value = value ? 1.0f : 0.0f;
}

// The trigger stays set across frames until update() takes a transition that tests it, or until it
// is reset.
void Animator::setTrigger(std::string_view name) {
    if (Parameter* p = findKind(name, ParameterKind::Trigger, "setTrigger")) p->value = 1;
}

void Animator::resetTrigger(std::string_view name) {
    if (Parameter* p = findKind(name, ParameterKind::Trigger, "resetTrigger")) p->value = 0;
}

// Reads do not check the kind and do not warn: an unknown name gives 0, and a boolean or trigger
// gives 0 or 1.
float Animator::getFloat(std::string_view name) const {
    const Parameter* p = find(name);
    return p ? p->value : 0.0f;
}

bool Animator::getBool(std::string_view name) const {
    const Parameter* p = find(name);
    return p && p->value != 0;
}

// The static empty string lets the method return a reference even without a state. Otherwise the
// reference points into m_states, so it must not be kept across a call that adds states.
const std::string& Animator::currentState() const {
    static const std::string none;
    return m_current >= 0 ? m_states[static_cast<size_t>(m_current)].name : none;
}

int Animator::stateIndex(std::string_view name) const {
    for (size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].name == name) return static_cast<int>(i);
    return -1;
}

// All conditions must be true together, and one on an unknown parameter blocks the transition.
// With no conditions the exit time decides alone; if that is negative too, the transition holds at
// every update.
bool Animator::holds(const AnimatorTransition& t) const {
    // The small allowance absorbs rounding in the summed frame times: sixty steps of 1/60 s can
    // add up to slightly less than 1, which would delay an exit time of 1 by a frame.
    if (t.exitTime >= 0 && m_stateTime + 1e-6f < t.exitTime) return false;
    for (const auto& c : t.conditions) {
        const Parameter* p = find(c.parameter);
        if (!p) return false;
        bool ok = false;
        switch (c.test) {
            case AnimatorCondition::Test::IsTrue: ok = p->value != 0; break;
            case AnimatorCondition::Test::IsFalse: ok = p->value == 0; break;
            case AnimatorCondition::Test::Greater: ok = p->value > c.threshold; break;
            case AnimatorCondition::Test::Less: ok = p->value < c.threshold; break;
            case AnimatorCondition::Test::Equals: ok = p->value == c.threshold; break;
            case AnimatorCondition::Test::NotEquals: ok = p->value != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::enter(int state, float blendSeconds) {
    // Blending starts from the look as shown now, even in the middle of another blend, so an
    // interrupted transition does not jump. It must be copied before refreshLook() overwrites
    // m_look.
    m_from = m_look;
    m_current = state;
    m_stateTime = 0;
    m_blendTime = 0;
    m_blendDuration = blendSeconds;
    refreshLook();
}

// Transitions are tested before dt is added, so they see the state time as of the previous update.
// With steps of 0.1 s and an exit time of 0.5, five updates bring the time to 0.5 and the sixth
// takes the transition.
void Animator::update(float dt) {
    if (m_current < 0) return;
    const std::string& here = m_states[static_cast<size_t>(m_current)].name;
    const AnimatorTransition* chosen = nullptr;
    // Transitions from any state ("*") are tried in the first pass and so win over those of the
    // current state; within a pass the one added first wins.
    for (int pass = 0; pass < 2 && !chosen; ++pass)
        for (const auto& t : m_transitions) {
            bool anyState = t.from == "*";
            if (pass == 0 ? !anyState : (anyState || t.from != here)) continue;
            // Without this, an any-state transition whose condition stays true would enter its own
            // target again on each update and hold its time near 0. A transition that names the
            // same state as from and to is still allowed and restarts it.
            if (anyState && t.to == here) continue;
            if (holds(t)) {
                chosen = &t;
                break;
            }
        }
    if (chosen) {
        int to = stateIndex(chosen->to);
        // Taking a transition uses up the triggers it tests, so one setTrigger() causes one
        // change. Triggers named only by other transitions stay set.
        for (const auto& c : chosen->conditions)
            if (Parameter* p = find(c.parameter); p && p->kind == ParameterKind::Trigger) p->value = 0;
        if (to >= 0) enter(to, chosen->duration);
    }
    // The step counts towards the state just entered: with dt 0.1 and a blend of 0.4 s, the look
    // is already a quarter of the way at the end of this update.
    m_stateTime += dt;
    m_blendTime += dt;
    refreshLook();
}

void Animator::refreshLook() {
    if (m_current < 0) return;
    const SpriteLook& target = m_states[static_cast<size_t>(m_current)].look;
    // Testing for a positive duration first avoids a division by zero and makes a blend of 0 s an
    // immediate switch.
    SpriteLook look = m_blendDuration > 0 && m_blendTime < m_blendDuration
                          ? blend(m_from, target, m_blendTime / m_blendDuration)
                          : target;
    // The pulse is part of the state, not of the blend: apply it to the scale last.
    float pulse = target.pulseAt(m_stateTime);
    look.scale = look.scale * (1.0f + pulse);
    m_look = look;
    // The result reports the pulse settings of the target state, not a mixture of the two states'
    // settings.
    m_look.pulseAmount = target.pulseAmount;
    m_look.pulseRate = target.pulseRate;
}

// Parameters return to their defaults even when there is no default state to go to. Setting the
// blend duration to 0 makes the look snap instead of fading from the old one.
void Animator::resetToDefault() {
    for (auto& p : m_parameters) p.value = p.defaultValue;
    int def = stateIndex(m_defaultState);
    if (def < 0) return;
    m_current = def;
    m_stateTime = 0;
    m_blendTime = 0;
    m_blendDuration = 0;
    refreshLook();
    // A step of no length lets a transition that already holds with the default parameters fire at
    // once, instead of showing the default state for a frame.
    update(0);
}

// A speed of 0 stops state time, blends and pulses, but transitions are still tested each frame.
void Animator::onFrame() { update(runtime().clock().deltaTime() * speed); }

// ---- scene file ------------------------------------------------------------------------
// Every part goes through the validated readers of field.h: a look reaches the renderer,
// times and thresholds the frame step.

namespace {
constexpr Range kTimeRange{0, 1e4};  // seconds

Status readLook(const nlohmann::json& j, SpriteLook& out) {
    // Works on a copy that starts from the caller's look: keys left out keep the value they had,
    // and a fault in a later key leaves out untouched.
    SpriteLook look = out;
    Status parsed =
        read::members(j, "a look {tint, scale, shape, rotation, offset, pulse, visible}",
                      {"tint", "scale", "shape", "rotation", "offset", "pulse", "visible"},
                      [&](const std::string& k, const nlohmann::json& v) -> Status {
                          if (k == "tint") return read::into(look.tint, read::color(v));
                          if (k == "scale") return read::into(look.scale, read::vec2(v, kScaleRange));
                          if (k == "shape") {
                              static const auto shapes = oneOf({"rect", "rounded", "ellipse", "polygon"});
                              ReferenceResolver none;
                              return FieldReader<std::string>::read(v, look.shape, none, shapes);
                          }
                          if (k == "rotation") return read::into(look.rotation, read::number(v, kDegreesRange));
                          if (k == "offset") return read::into(look.offset, read::vec2(v, kPositionRange));
                          if (k == "visible") return read::into(look.visible, read::boolean(v));
                          {  // what is left is the pulse: [amount, rate in Hz]
                              float p[2] = {0, 0};
                              Status pulse = read::numbers(v, p, 2, 2, Range{-100, 1000}, "[amount, rateHz]");
                              if (pulse) {
                                  look.pulseAmount = p[0];
                                  look.pulseRate = p[1];
                              }
                              return pulse;
                          }
                      });
    if (!parsed) return Error{"look: " + parsed.error()};
    out = look;
    return {};
}

// The length of the list decides its meaning: ["open"] tests for true, ["open", false] for false,
// and ["speed", ">", 0.1] compares with a number. Whether the parameter exists and suits the test
// is left to readTransition().
Status readCondition(const nlohmann::json& j, AnimatorCondition& c) {
    static const EnumNames tests{{{">", static_cast<int>(AnimatorCondition::Test::Greater)},
                                  {"<", static_cast<int>(AnimatorCondition::Test::Less)},
                                  {"==", static_cast<int>(AnimatorCondition::Test::Equals)},
                                  {"!=", static_cast<int>(AnimatorCondition::Test::NotEquals)}}};
    const char* kind = "a condition [name], [name, false] or [name, \">\"|\"<\"|\"==\"|\"!=\", number]";
    size_t n = read::listSize(j);
    if (n < 1 || n > 3 || !read::into(c.parameter, read::text(j[0]))) return Error{read::expect(kind, j)};
    if (n == 1) {
        c.test = AnimatorCondition::Test::IsTrue;
        return {};
    }
    if (n == 2) {
        Result<bool> on = read::boolean(j[1]);
        if (!on) return Error{read::expect(kind, j)};
        c.test = *on ? AnimatorCondition::Test::IsTrue : AnimatorCondition::Test::IsFalse;
        return {};
    }
    Result<int> test = read::enumeration(j[1], tests);
    if (!test) return Error{"condition " + read::shown(j) + ": " + test.error()};
    if (Status s = read::into(c.threshold, read::number(j[2], kAnyNumber)); !s)
        return Error{"condition " + read::shown(j) + ": " + s.error()};
    c.test = static_cast<AnimatorCondition::Test>(*test);
    return {};
}

// Learns about states and parameters through the two callbacks, so it needs no access to the
// animator; parameterKind gives -1 for an unknown name. On an error tr may be partly filled, and
// the caller drops it.
Status readTransition(const nlohmann::json& t, AnimatorTransition& tr,
                      const std::function<bool(std::string_view)>& isState,
                      const std::function<int(std::string_view)>& parameterKind) {
    // These record that the key was present, so that a missing one gets its own message instead of
    // one about an unknown state.
    bool hasFrom = false, hasTo = false;
    Status parsed = read::members(
        t, "a transition {from, to, when, exitTime, duration}", {"from", "to", "when", "exitTime", "duration"},
        [&](const std::string& k, const nlohmann::json& v) -> Status {
            if (k == "from") return hasFrom = true, read::into(tr.from, read::text(v));
            if (k == "to") return hasTo = true, read::into(tr.to, read::text(v));
            if (k == "exitTime") return read::into(tr.exitTime, read::number(v, kTimeRange));
            if (k == "duration") return read::into(tr.duration, read::number(v, kTimeRange));
            return read::list(v, 64, "a list of conditions", [&](const nlohmann::json& cj, size_t) -> Status {
                AnimatorCondition cond;
                if (Status s = readCondition(cj, cond); !s) return s;
                int kind = parameterKind(cond.parameter);
                if (kind < 0) return Error{"condition on unknown parameter " + read::cut(cond.parameter)};
                // Comparisons with a number go with float parameters only, and true or false tests
                // with booleans and triggers only. So ["speed"] on a float is refused, as is
                // ["open", ">", 0] on a boolean.
                bool numeric =
                    cond.test != AnimatorCondition::Test::IsTrue && cond.test != AnimatorCondition::Test::IsFalse;
                if (numeric != (kind == static_cast<int>(ParameterKind::Float)))
                    return Error{"condition " + read::shown(cj) + " does not suit the kind of " +
                                 read::cut(cond.parameter)};
                tr.conditions.push_back(std::move(cond));
                return {};
            });
        });
    if (!parsed) return Error{"transition: " + parsed.error()};
    if (!hasFrom || !hasTo) return Error{"a transition needs \"from\" and \"to\": " + read::shown(t)};
    // The star is accepted only as a source; a target must be a real state, because update() has
    // to find its index.
    if (tr.from != "*" && !isState(tr.from)) return Error{"transition from unknown state " + read::cut(tr.from)};
    if (!isState(tr.to)) return Error{"transition to unknown state " + read::cut(tr.to)};
    return {};
}

// "states[0]: ..." but "states: expected a list ...".
std::string inList(const char* name, const Status& s) {
    const std::string& e = s.error();
    return name + std::string(e[0] == '[' ? "" : ": ") + e;
}
}  // namespace

Status Animator::configure(const nlohmann::json& config) {
    // All or nothing: a refused part leaves the animator as it was (a lenient load goes on
    // with the class's initial state machine, not half of the file's).
    auto parameters = m_parameters;
    // The copies cover what configureParts() can change. State and blend times are not among them,
    // since adding states and choosing a default leave those alone. A new field that the config
    // can set must be saved and restored here as well.
    auto states = m_states;
    auto transitions = m_transitions;
    std::string defaultState = m_defaultState;
    int current = m_current;
    float oldSpeed = speed;
    SpriteLook look = m_look;
    Status configured = configureParts(config);
    if (!configured) {
        m_parameters = std::move(parameters);
        m_states = std::move(states);
        m_transitions = std::move(transitions);
        m_defaultState = std::move(defaultState);
        // The index must go back together with m_states, as it would otherwise point into a list
        // that is no longer there.
        m_current = current;
        speed = oldSpeed;
        m_look = look;
    }
    return configured;
}

// The parts are read in a fixed order, whatever their order in the file, because later ones refer
// to earlier ones: the default needs the states, and transitions need both states and parameters.
// Each part adds to what the animator already has, and keys that are absent change nothing.
Status Animator::configureParts(const nlohmann::json& config) {
    if (!config.is_object()) return Error{"expected an object"};
    if (const auto* ps = read::find(config, "parameters")) {
        Status parsed = read::members(*ps, "parameters {name: number | boolean | \"trigger\", ...}", {},
                                      [&](const std::string& name, const nlohmann::json& v) -> Status {
                                          if (Result<bool> on = read::boolean(v))
                                              addParameter(name, ParameterKind::Bool, *on ? 1.0f : 0.0f);
                                          else if (v.is_number()) {
                                              Result<double> value = read::number(v, kAnyNumber);
                                              if (!value) return Error{value.error()};
                                              addParameter(name, ParameterKind::Float, static_cast<float>(*value));
                                          } else if (v == "trigger") addParameter(name, ParameterKind::Trigger);
                                          else return Error{read::expect("a number, a boolean or \"trigger\"", v)};
                                          return {};
                                      });
        if (!parsed) return Error{"parameter " + parsed.error()};
    }
    if (const auto* ss = read::find(config, "states")) {
        Status parsed = read::list(*ss, 256, "a list of states", [&](const nlohmann::json& s, size_t) -> Status {
            AnimatorState st;
            const nlohmann::json* name = read::find(s, "name");
            if (!name || !read::into(st.name, read::text(*name)))
                return Error{"a state needs a \"name\": " + read::shown(s)};
            // This also refuses a name the animator already had before this config, since
            // stateIndex() looks through all its states.
            if (stateIndex(st.name) >= 0) return Error{"state " + read::cut(st.name) + " is listed twice"};
            for (auto it = s.begin(); it != s.end(); ++it)
                if (it.key() != "name" && it.key() != "look")
                    return Error{"state " + read::cut(st.name) + ": unknown field \"" + read::cut(it.key()) + "\""};
            if (const auto* look = read::find(s, "look"))
                if (Status l = readLook(*look, st.look); !l)
                    return Error{"state " + read::cut(st.name) + ": " + l.error()};
            addState(std::move(st));
            return {};
        });
        if (!parsed) return Error{inList("states", parsed)};
    }
    if (const auto* d = read::find(config, "defaultState")) {
        Result<std::string> name = read::text(*d);
        // Stricter than setDefaultState(), which accepts a name that has no state yet: in a config
        // the state must be known by now.
        if (!name || stateIndex(*name) < 0) return Error{"defaultState is not a state: " + read::shown(*d)};
        setDefaultState(*name);
    }
    if (const auto* ts = read::find(config, "transitions")) {
        Status parsed = read::list(*ts, 1024, "a list of transitions", [&](const nlohmann::json& t, size_t) -> Status {
            AnimatorTransition tr;
            Status s = readTransition(
                t, tr, [&](std::string_view n) { return stateIndex(n) >= 0; },
                [&](std::string_view n) {
                    const Parameter* p = find(n);
                    return p ? static_cast<int>(p->kind) : -1;
                });
            if (!s) return s;
            addTransition(std::move(tr));
            return {};
        });
        if (!parsed) return Error{inList("transitions", parsed)};
    }
    // Negative speeds are refused, so a config cannot make state time run backwards.
    if (const auto* s = read::find(config, "speed"))
        if (Status parsed = read::into(speed, read::number(*s, Range{0, 100})); !parsed)
            return Error{"speed: " + parsed.error()};
    return {};
}

// Each key is registered as a field of its own, but during a file load the values are only
// collected, and the last step applies them as one config. Applied one by one, transitions listed
// before the states they name would be refused.
void Animator::fields(Fields<Animator>& type) {
    // The whole state machine reads as one unit; its keys are listed above the class.
    static const std::pair<const char*, const char*> kKeys[] = {
        {"parameters", "{name: number | boolean | \"trigger\", ...}"},
        {"states", "[{name, look: {tint, scale, shape, rotation, offset, pulse, visible}}, ...]"},
        {"defaultState", "a state's name (else the first state)"},
        {"transitions", "[{from: state | \"*\", to, when: [conditions], exitTime, duration}, ...]"},
        {"speed", "a number in [0, 100]"},
    };
    // A plain copy of the name: clang before 16 cannot capture a structured binding.
    for (const auto& entry : kKeys) {
        const char* key = entry.first;
        type.custom(key, entry.second, [key](Animator& a, const nlohmann::json& j, ReferenceResolver& r) -> Status {
            if (!r.deferred) {  // applied on its own, outside a file
                nlohmann::json one = nlohmann::json::object();
                one[key] = j;
                return a.configure(one);
            }
            // Its faults speak for the whole machine: they name the key themselves.
            r.deferredNamesComponent = true;
            // Only the first key seen for an animator queues the deferred step; the keys after it
            // just add to the same pending object. Without this test the step would be queued once
            // per key.
            if (!a.m_pendingConfig) {
                a.m_pendingConfig = std::make_unique<nlohmann::json>(nlohmann::json::object());
                Animator* target = &a;
                // Holds a plain pointer, so the animator must still exist when the deferred steps
                // run.
                r.deferred->push_back([target]() -> Status {
                    // Taking the config out leaves m_pendingConfig empty, so a later load starts a
                    // new collection and queues its own step.
                    auto config = std::move(target->m_pendingConfig);
                    return config ? target->configure(*config) : Status{};
                });
            }
            (*a.m_pendingConfig)[key] = j;
            return {};
        });
    }
}

void registerAnimComponents(ComponentRegistry& registry) { registry.add<Animator>("Animator"); }

}  // namespace engine
