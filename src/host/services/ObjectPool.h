#pragma once
// ObjectPool<T>: a typed pool of plain host objects. Elements come in only through Release and go out
// through Get, last released first; callbacks run on each get and each release.

#include "engine/io/Log.h"

#include <functional>
#include <optional>
#include <vector>

namespace skiff::host {

template <typename T>
class ObjectPool {
public:
    using Action = std::function<void(T&)>;

    ObjectPool(Action actionOnGet, Action actionOnRelease)
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

    // Every element the pool made; it makes none (elements only come back through Release), so this is 0.
    int countAll = 0;
    int countInactive() const { return static_cast<int>(m_Stack.size()); }
    int countActive() const { return countAll - countInactive(); }

    // The last released element, or none when the pool holds nothing.
    std::optional<T> Get() {
        if (m_Stack.empty()) return std::nullopt;
        T element = std::move(m_Stack.back());
        m_Stack.pop_back();
        if (m_ActionOnGet) m_ActionOnGet(element);
        return element;
    }

    // Keeps the element for the next Get. Releasing the element that is already on top is reported, and
    // the element is still pushed (it will come out twice).
    void Release(T element) {
        // sic: log readers
        if (!m_Stack.empty() && m_Stack.back() == element)
            engine::Log::Error("Internal error. Trying to destroy object that is already released to pool.");
        if (m_ActionOnRelease) m_ActionOnRelease(element);
        m_Stack.push_back(std::move(element));
    }

private:
    std::vector<T> m_Stack;
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
};

} // namespace skiff::host
