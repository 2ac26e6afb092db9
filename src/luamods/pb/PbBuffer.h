#pragma once
// pb.Buffer (a growable wire writer) and pb.Slice (a wire reader over a copy of some bytes, with a stack
// of entered sub-ranges): their userdata, shared by the pb, pb.buffer and pb.slice modules.

#include <lua.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace skiff::luamods::pb {

inline constexpr const char* BUFFER_META = "pb.Buffer";
inline constexpr const char* SLICE_META = "pb.Slice";

struct Buffer {
    std::string bytes;
};

struct Slice {
    struct View {
        size_t begin;
        size_t at;
        size_t end;
    };
    std::string bytes;
    // The innermost view is last; there is always at least one.
    std::vector<View> views;

    View& Current() { return views.back(); }
    std::string_view Unread() const {
        const View& view = views.back();
        return std::string_view(bytes).substr(view.at, view.end - view.at);
    }
};

// The userdata at `index` when it is of that kind, else nullptr.
Buffer* TestBuffer(lua_State* L, int index);
Slice* TestSlice(lua_State* L, int index);

// Pushes a new, empty buffer (its metatable registered on first use).
Buffer& PushBuffer(lua_State* L);

} // namespace skiff::luamods::pb
