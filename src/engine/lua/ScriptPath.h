#pragma once
// ScriptPath: a dotted global path ("network.onmessage") prepared for calls made again and again. Its key
// strings are made once per state and kept in the state's registry, so each look-up reads the same raw
// steps as LuaState::GetFunction without making (and interning) the key strings anew every time.

#include "engine/lua/StateCore.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine::lua {

class ScriptPath {
public:
    explicit ScriptPath(std::string path);
    ~ScriptPath();
    ScriptPath(const ScriptPath&) = delete;
    ScriptPath& operator=(const ScriptPath&) = delete;

    std::string_view Text() const { return mPath; }

    // Pushes the value at the path (raw reads, every step but the last reaching a table) and returns
    // true, or returns false when a step before the last is not a table. May leave the tables it passed
    // through below the value; callers restore the stack top. `core` must be open.
    bool PushValue(StateCore& core) const;

private:
    void Prepare(StateCore& core) const;
    void Release() const;

    std::string mPath;
    std::vector<std::string> mSegments;
    // The state the key references below belong to; they are made again for any other state.
    mutable const StateCore* mPreparedFor = nullptr;
    mutable std::weak_ptr<StateCore> mPreparedCore;
    mutable std::vector<int> mKeyRefs;
};

} // namespace skiff::engine::lua
