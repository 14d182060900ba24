// libFuzzer target: the replay format (InputScript) on arbitrary text. A script either fails
// with "line N: ..." or parses to events in frame order that serialise to a text which parses
// back to the very same events, and that the input queue can play.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/input.h"
#include "fuzz/fuzz_support.h"

namespace {

bool same(const engine::InputEvent& a, const engine::InputEvent& b) {
    using T = engine::InputEvent::Type;
    if (a.type != b.type) return false;
    switch (a.type) {
        case T::KeyDown:
        case T::KeyUp: return a.key == b.key;
        case T::PointerMove:
        case T::PointerDown:
        case T::PointerUp: return a.pointer.x == b.pointer.x && a.pointer.y == b.pointer.y;
        case T::Axis: return a.axis == b.axis && a.value == b.value;
        case T::PadDown:
        case T::PadUp: return a.button == b.button;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::check;
    const std::string_view text = fuzz::text(data, size);
    auto script = engine::InputScript::parse(text);
    if (!script) {
        check(script.error().rfind("line ", 0) == 0, "a refused script says which line", script.error());
        return 0;
    }

    const auto& events = script->events();
    for (size_t i = 0; i < events.size(); ++i) {
        const engine::InputEvent& e = events[i].second;
        if (i > 0) check(events[i - 1].first <= events[i].first, "events are in frame order");
        check(std::isfinite(e.pointer.x) && std::isfinite(e.pointer.y) && std::isfinite(e.value), "numbers are finite");
        if (e.type == engine::InputEvent::Type::KeyDown || e.type == engine::InputEvent::Type::KeyUp)
            check(e.key != engine::Key::Unknown && e.key < engine::Key::Count, "keys are known");
        if (e.type == engine::InputEvent::Type::PadDown || e.type == engine::InputEvent::Type::PadUp)
            check(e.button < engine::PadButton::Count, "pad buttons are known");
    }
    check(script->empty() == events.empty(), "empty() agrees with the events");
    check(events.empty() || script->lastFrame() == events.back().first, "lastFrame is the last event's");

    const std::string written = script->serialize();
    auto again = engine::InputScript::parse(written);
    check(again.ok(), "a serialised script parses", (again ? std::string() : again.error()) + "\n" + written);
    check(again->events().size() == events.size(), "the round trip keeps every event", written);
    for (size_t i = 0; i < events.size(); ++i)
        check(again->events()[i].first == events[i].first && same(again->events()[i].second, events[i].second),
              "the round trip keeps each event as it was", written);
    check(again->serialize() == written, "serialising is stable");

    // Played from frame 0: a bounded number of frames, so a script that ends at frame 2^63
    // costs no more than one that ends at 3.
    engine::Input input;
    input.setScript(*script);
    const uint64_t frames = std::min<uint64_t>(script->lastFrame(), 64);
    for (uint64_t f = 0; f <= frames; ++f) {
        input.beginFrame(f);
        float h = input.axisRaw("Horizontal"), v = input.axisRaw("Vertical");
        check(h == -1 || h == 0 || h == 1, "raw axes are -1, 0 or +1");
        check(v == -1 || v == 0 || v == 1, "raw axes are -1, 0 or +1");
    }
    return 0;
}
