#include "engine/anim/animator.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/content/component_registry.h"
#include "engine/content/field.h"
#include "engine/core/json_io.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::addParameter(std::string name, ParameterKind kind, float defaultValue) {
    if (kind != ParameterKind::Float) defaultValue = defaultValue != 0 ? 1.0f : 0.0f;
    if (kind == ParameterKind::Trigger) defaultValue = 0;
    if (Parameter* p = find(name)) {
        *p = {std::move(name), kind, defaultValue, defaultValue};
        return;
    }
    m_parameters.push_back({std::move(name), kind, defaultValue, defaultValue});
}

void Animator::addState(AnimatorState state) {
    if (m_defaultState.empty()) m_defaultState = state.name;
    m_states.push_back(std::move(state));
    if (m_current < 0 && stateIndex(m_defaultState) >= 0) {
        m_current = stateIndex(m_defaultState);
        refreshLook();
    }
}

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

Animator::Parameter* Animator::findKind(std::string_view name, ParameterKind kind, const char* op) {
    Parameter* p = find(name);
    if (p && p->kind == kind) return p;
    // Once per name: game code sets parameters every frame.
    for (const auto& w : m_warned)
        if (w == name) return nullptr;
    m_warned.emplace_back(name);
    log::warning(std::string("animator: ") + op + ": no " +
                 (kind == ParameterKind::Float ? "float" : kind == ParameterKind::Bool ? "bool" : "trigger") +
                 " parameter '" + std::string(name) + "'");
    return nullptr;
}

void Animator::setFloat(std::string_view name, float value) {
    if (Parameter* p = findKind(name, ParameterKind::Float, "setFloat")) p->value = value;
}

void Animator::setBool(std::string_view name, bool value) {
    if (Parameter* p = findKind(name, ParameterKind::Bool, "setBool")) p->value = value ? 1.0f : 0.0f;
}

void Animator::setTrigger(std::string_view name) {
    if (Parameter* p = findKind(name, ParameterKind::Trigger, "setTrigger")) p->value = 1;
}

void Animator::resetTrigger(std::string_view name) {
    if (Parameter* p = findKind(name, ParameterKind::Trigger, "resetTrigger")) p->value = 0;
}

float Animator::getFloat(std::string_view name) const {
    const Parameter* p = find(name);
    return p ? p->value : 0.0f;
}

bool Animator::getBool(std::string_view name) const {
    const Parameter* p = find(name);
    return p && p->value != 0;
}

const std::string& Animator::currentState() const {
    static const std::string none;
    return m_current >= 0 ? m_states[static_cast<size_t>(m_current)].name : none;
}

int Animator::stateIndex(std::string_view name) const {
    for (size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].name == name) return static_cast<int>(i);
    return -1;
}

bool Animator::holds(const AnimatorTransition& t) const {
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
    m_from = m_look;
    m_current = state;
    m_stateTime = 0;
    m_blendTime = 0;
    m_blendDuration = blendSeconds;
    refreshLook();
}

void Animator::update(float dt) {
    if (m_current < 0) return;
    const std::string& here = m_states[static_cast<size_t>(m_current)].name;
    const AnimatorTransition* chosen = nullptr;
    for (int pass = 0; pass < 2 && !chosen; ++pass)
        for (const auto& t : m_transitions) {
            bool anyState = t.from == "*";
            if (pass == 0 ? !anyState : (anyState || t.from != here)) continue;
            if (anyState && t.to == here) continue;
            if (holds(t)) {
                chosen = &t;
                break;
            }
        }
    if (chosen) {
        int to = stateIndex(chosen->to);
        for (const auto& c : chosen->conditions)
            if (Parameter* p = find(c.parameter); p && p->kind == ParameterKind::Trigger) p->value = 0;
        if (to >= 0) enter(to, chosen->duration);
    }
    m_stateTime += dt;
    m_blendTime += dt;
    refreshLook();
}

void Animator::refreshLook() {
    if (m_current < 0) return;
    const SpriteLook& target = m_states[static_cast<size_t>(m_current)].look;
    SpriteLook look = m_blendDuration > 0 && m_blendTime < m_blendDuration
                          ? blend(m_from, target, m_blendTime / m_blendDuration)
                          : target;
    // The pulse is part of the state, not of the blend: apply it to the scale last.
    float pulse = target.pulseAt(m_stateTime);
    look.scale = look.scale * (1.0f + pulse);
    m_look = look;
    m_look.pulseAmount = target.pulseAmount;
    m_look.pulseRate = target.pulseRate;
}

void Animator::resetToDefault() {
    for (auto& p : m_parameters) p.value = p.defaultValue;
    int def = stateIndex(m_defaultState);
    if (def < 0) return;
    m_current = def;
    m_stateTime = 0;
    m_blendTime = 0;
    m_blendDuration = 0;
    refreshLook();
    update(0);
}

void Animator::onFrame() { update(runtime().clock().deltaTime() * speed); }

// ---- scene file ------------------------------------------------------------------------

namespace {
std::string readLook(const nlohmann::json& j, SpriteLook& out) {
    if (!j.is_object()) return "look must be an object, got " + jsonExcerpt(j);
    ReferenceResolver none;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        std::string e;
        if (k == "tint") e = FieldReader<Color>::read(*it, out.tint, none);
        else if (k == "scale") e = FieldReader<Vec2>::read(*it, out.scale, none);
        else if (k == "shape") e = FieldReader<std::string>::read(*it, out.shape, none);
        else if (k == "rotation") e = FieldReader<float>::read(*it, out.rotation, none);
        else if (k == "offset") e = FieldReader<Vec2>::read(*it, out.offset, none);
        else if (k == "visible") e = FieldReader<bool>::read(*it, out.visible, none);
        else if (k == "pulse") {
            Vec2 p;
            e = FieldReader<Vec2>::read(*it, p, none);
            out.pulseAmount = p.x;
            out.pulseRate = p.y;
        } else
            e = "unknown look setting \"" + k + "\"";
        if (!e.empty()) return "look." + k + ": " + e;
    }
    return {};
}

std::string readCondition(const nlohmann::json& j, AnimatorCondition& c) {
    const std::string bad = "a condition is [name], [name, false] or [name, \">\"|\"<\"|\"==\"|\"!=\", number], got ";
    if (!j.is_array() || j.empty() || j.size() > 3 || !j[0].is_string()) return bad + jsonExcerpt(j);
    c.parameter = j[0].get<std::string>();
    if (j.size() == 1) {
        c.test = AnimatorCondition::Test::IsTrue;
    } else if (j.size() == 2) {
        if (!j[1].is_boolean()) return bad + jsonExcerpt(j);
        c.test = j[1].get<bool>() ? AnimatorCondition::Test::IsTrue : AnimatorCondition::Test::IsFalse;
    } else {
        if (!j[1].is_string() || !j[2].is_number()) return bad + jsonExcerpt(j);
        std::string op = j[1].get<std::string>();
        if (op == ">") c.test = AnimatorCondition::Test::Greater;
        else if (op == "<") c.test = AnimatorCondition::Test::Less;
        else if (op == "==") c.test = AnimatorCondition::Test::Equals;
        else if (op == "!=") c.test = AnimatorCondition::Test::NotEquals;
        else return bad + jsonExcerpt(j);
        c.threshold = j[2].get<float>();
    }
    return {};
}
}  // namespace

std::string Animator::configure(const nlohmann::json& config) {
    if (!config.is_object()) return "expected an object";
    if (auto ps = config.find("parameters"); ps != config.end()) {
        if (!ps->is_object()) return "parameters must be an object {name: default}";
        for (auto it = ps->begin(); it != ps->end(); ++it) {
            if (it->is_boolean()) addParameter(it.key(), ParameterKind::Bool, it->get<bool>() ? 1.0f : 0.0f);
            else if (it->is_number()) addParameter(it.key(), ParameterKind::Float, it->get<float>());
            else if (*it == "trigger") addParameter(it.key(), ParameterKind::Trigger);
            else return "parameter " + it.key() + ": expected a number, a boolean or \"trigger\", got " + jsonExcerpt(*it);
        }
    }
    if (auto ss = config.find("states"); ss != config.end()) {
        if (!ss->is_array()) return "states must be a list";
        for (const auto& s : *ss) {
            if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
                return "a state needs a \"name\": " + jsonExcerpt(s);
            AnimatorState st;
            st.name = s["name"].get<std::string>();
            if (stateIndex(st.name) >= 0) return "state " + st.name + " is listed twice";
            if (s.contains("look"))
                if (auto e = readLook(s["look"], st.look); !e.empty()) return "state " + st.name + ": " + e;
            addState(std::move(st));
        }
    }
    if (auto d = config.find("defaultState"); d != config.end()) {
        if (!d->is_string() || stateIndex(d->get<std::string>()) < 0) return "defaultState is not a state: " + jsonExcerpt(*d);
        setDefaultState(d->get<std::string>());
    }
    if (auto ts = config.find("transitions"); ts != config.end()) {
        if (!ts->is_array()) return "transitions must be a list";
        for (const auto& t : *ts) {
            if (!t.is_object() || !t.contains("from") || !t.contains("to") || !t["from"].is_string() ||
                !t["to"].is_string())
                return "a transition needs \"from\" and \"to\": " + jsonExcerpt(t);
            AnimatorTransition tr;
            tr.from = t["from"].get<std::string>();
            tr.to = t["to"].get<std::string>();
            if (tr.from != "*" && stateIndex(tr.from) < 0) return "transition from unknown state " + tr.from;
            if (stateIndex(tr.to) < 0) return "transition to unknown state " + tr.to;
            if (t.contains("when")) {
                if (!t["when"].is_array()) return "\"when\" must be a list of conditions";
                for (const auto& c : t["when"]) {
                    AnimatorCondition cond;
                    if (auto e = readCondition(c, cond); !e.empty()) return e;
                    const Parameter* p = find(cond.parameter);
                    if (!p) return "condition on unknown parameter " + cond.parameter;
                    bool numeric = cond.test != AnimatorCondition::Test::IsTrue && cond.test != AnimatorCondition::Test::IsFalse;
                    if (numeric != (p->kind == ParameterKind::Float))
                        return "condition " + jsonExcerpt(c) + " does not suit the kind of " + cond.parameter;
                    tr.conditions.push_back(std::move(cond));
                }
            }
            if (t.contains("exitTime") && !t["exitTime"].is_number()) return "exitTime must be a number";
            if (t.contains("duration") && !t["duration"].is_number()) return "duration must be a number";
            tr.exitTime = t.value("exitTime", -1.0f);
            tr.duration = t.value("duration", 0.0f);
            addTransition(std::move(tr));
        }
    }
    if (auto s = config.find("speed"); s != config.end()) {
        if (!s->is_number()) return "speed must be a number";
        speed = s->get<float>();
    }
    return {};
}

void registerAnimComponents(ComponentRegistry& registry) {
    // The whole state machine reads as one unit; its keys are listed above the class.
    auto type = registry.add<Animator>("Animator");
    static const std::pair<const char*, const char*> kKeys[] = {
        {"parameters", "{name: number | boolean | \"trigger\", ...}"},
        {"states", "[{name, look: {tint, scale, shape, rotation, offset, pulse, visible}}, ...]"},
        {"defaultState", "a state's name (else the first state)"},
        {"transitions", "[{from: state | \"*\", to, when: [conditions], exitTime, duration}, ...]"},
        {"speed", "a number"},
    };
    for (const auto& [key, kind] : kKeys)
        type.custom(key, kind, [key](Animator& a, const nlohmann::json& j, ReferenceResolver& r) {
            if (!r.deferred) {  // applied on its own, outside a file
                nlohmann::json one = nlohmann::json::object();
                one[key] = j;
                return a.configure(one);
            }
            if (!a.m_pendingConfig) {
                a.m_pendingConfig = std::make_unique<nlohmann::json>(nlohmann::json::object());
                Animator* target = &a;
                r.deferred->push_back([target]() -> std::string {
                    auto config = std::move(target->m_pendingConfig);
                    return config ? target->configure(*config) : std::string();
                });
            }
            (*a.m_pendingConfig)[key] = j;
            return std::string();
        });
}

}  // namespace engine
