#pragma once
// A list of listeners: add returns an id to remove by; emit calls them in order.
// Listeners added or removed during an emit take effect from the next emit.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;
    using Id = uint32_t;

    Id add(Listener fn) {
        m_listeners.push_back({++m_nextId, std::move(fn)});
        return m_nextId;
    }
    void remove(Id id) {
        std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; });
    }
    void removeAll() { m_listeners.clear(); }
    size_t size() const { return m_listeners.size(); }
    bool empty() const { return m_listeners.empty(); }

    void emit(Args... args) const {
        auto snapshot = m_listeners;  // a listener may change the list
        for (auto& e : snapshot) e.fn(args...);
    }

private:
    struct Entry {
        Id id;
        Listener fn;
    };
    std::vector<Entry> m_listeners;
    Id m_nextId = 0;
};

}  // namespace engine
