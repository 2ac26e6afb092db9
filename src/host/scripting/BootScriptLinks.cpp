// The boot's links to the script host.
#include "host/scripting/BootScriptLinks.h"

#include "host/boot/MainGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/services/Util.h"

#include <stdexcept>
#include <variant>
#include <vector>

namespace skiff::engine::lua {

// The boot's script arguments reach the scripts as what they hold: a number or a text.
template <>
struct IsValueType<host::ScriptArgument> : std::true_type {};

template <>
struct ValueConvert<host::ScriptArgument> {
    static void Push(const StackView& f, const host::ScriptArgument& value) {
        std::visit([&f](const auto& held) { PushValue(f, held); }, value);
    }
};

namespace {
// A whole argument list of a boot call, pushed as that many separate arguments.
struct BootArgumentList {
    const std::vector<host::ScriptArgument>& items;
};
} // namespace

template <>
struct IsValueType<BootArgumentList> : std::true_type {};

template <>
struct ValueConvert<BootArgumentList> {
    static int Push(const StackView& f, const BootArgumentList& list) {
        if (!lua_checkstack(f.L, static_cast<int>(list.items.size()) + 1))
            throw std::length_error("too many arguments for a script call");
        for (const host::ScriptArgument& item : list.items) PushValue(f, item);
        return static_cast<int>(list.items.size());
    }
};

} // namespace skiff::engine::lua

namespace skiff::host {

namespace {

engine::Routine NothingToRestart() { co_return; }

// Every argument reaches the script, however many the boot passes.
void CallWithArguments(std::string_view name, const std::vector<ScriptArgument>& arguments) {
    Util::CallLuaFunction(name, engine::lua::BootArgumentList{arguments});
}

} // namespace

void LinkScriptHostIntoBoot() {
    BootLinks& links = MainGameMgr::Links();
    // A link filled in already (by a test's recorder, say) is left as it is.
    if (!links.restartLua) {
        links.restartLua = []() -> engine::Routine {
            LuaGameMgr* lua = AppFacade::Instance().GetManager<LuaGameMgr>();
            return lua != nullptr ? lua->Restart() : NothingToRestart();
        };
    }
    if (!links.callLuaFunction) links.callLuaFunction = &CallWithArguments;
    if (!links.collectGarbage) {
        links.collectGarbage = [] {
            if (engine::lua::LuaState* state = Util::ScriptState()) state->CollectGarbage();
        };
    }
}

} // namespace skiff::host
