// The shared core of a Lua state: class look-up, closing, and the scope every host-to-script call runs in.
#include "engine/lua/StateCore.h"

#include "engine/lua/ObjectBox.h"
#include "engine/lua/Overload.h"

#include <atomic>

namespace skiff::engine::lua {

int NextTypeId() {
    static std::atomic<int> next{0};
    return next.fetch_add(1);
}

StateCore::StateCore() = default;

StateCore::~StateCore() { Close(); }

const ClassInfo* StateCore::FindClass(const std::type_info& type) const {
    auto found = classesByType.find(&type);
    if (found != classesByType.end()) return found->second;
    // Type information objects of one type may differ across shared objects; names do not.
    const ClassInfo* match = nullptr;
    for (const auto& cls : classes)
        if (*cls->type == type) match = cls.get();
    classesByType.emplace(&type, match);
    return match;
}

void StateCore::Close() {
    open = false;
    if (L != nullptr) {
        // Finalizers of boxes run here and may destroy host objects that hold references; those see the
        // state as closed and leave the registry alone.
        lua_State* closing = L;
        lua_close(closing);
        L = nullptr;
    }
    members.clear();
    classesByType.clear();
    classesByTypeId.clear();
    classes.clear();
    loader = nullptr;
}

void CallScope::CloseDisposed(StateCore& core) {
    core.Close();
    // The last use of the core: releasing it may destroy it.
    std::shared_ptr<StateCore> release = std::move(core.keepAlive);
}

} // namespace skiff::engine::lua
