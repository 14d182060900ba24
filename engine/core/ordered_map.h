#pragma once
// A map that enumerates in insertion order: setting a key that is already present changes its
// value and keeps its place.

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

template <class K, class V>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> entries) {
        for (const auto& [k, v] : entries) set(k, v);
    }

    // Inserts at the end, or replaces the value in place.
    void set(const K& key, V value) {
        auto it = m_index.find(key);
        if (it != m_index.end()) {
            m_entries[it->second].second = std::move(value);
            return;
        }
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(key, std::move(value));
    }

    // Default-inserts at the end when missing.
    V& operator[](const K& key) {
        auto it = m_index.find(key);
        if (it != m_index.end()) return m_entries[it->second].second;
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(key, V{});
        return m_entries.back().second;
    }

    const V& at(const K& key) const {
        const V* v = find(key);
        if (!v) throw std::out_of_range("OrderedMap: key not present");
        return *v;
    }
    V* find(const K& key) {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }
    const V* find(const K& key) const {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }
    bool contains(const K& key) const { return m_index.count(key) != 0; }

    // Removes a key; later entries move up one place. Linear in the size.
    bool erase(const K& key) {
        auto it = m_index.find(key);
        if (it == m_index.end()) return false;
        size_t pos = it->second;
        m_index.erase(it);
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
        for (size_t i = pos; i < m_entries.size(); ++i) m_index[m_entries[i].first] = i;
        return true;
    }
    void clear() {
        m_entries.clear();
        m_index.clear();
    }
    void reserve(size_t n) {
        m_entries.reserve(n);
        m_index.reserve(n);
    }

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    const std::vector<value_type>& entries() const { return m_entries; }

    // Same entries in the same order.
    bool operator==(const OrderedMap& other) const { return m_entries == other.m_entries; }

private:
    std::vector<value_type> m_entries;
    std::unordered_map<K, size_t> m_index;
};

}  // namespace engine
