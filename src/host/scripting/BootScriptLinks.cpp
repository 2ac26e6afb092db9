// The boot's links to the script host.
#include "host/scripting/BootScriptLinks.h"

#include "host/boot/MainGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/services/Util.h"

#include <variant>

namespace skiff::engine::lua {

// The boot's script arguments reach the scripts as what they hold: a number or a text.
template <>
struct IsValueType<host::ScriptArgument> : std::true_type {};

template <>
struct ValueConvert<host::ScriptArgument> {
    static void Push(const Frame& f, const host::ScriptArgument& value) {
        std::visit([&f](const auto& held) { PushValue(f, held); }, value);
    }
};

} // namespace skiff::engine::lua

namespace skiff::host {

namespace {

engine::Routine NothingToRestart() { co_return; }

void CallWithArguments(std::string_view name, const std::vector<ScriptArgument>& arguments) {
    switch (arguments.size()) {
    case 0: Util::CallLuaFunction(name); break;
    case 1: Util::CallLuaFunction(name, arguments[0]); break;
    case 2: Util::CallLuaFunction(name, arguments[0], arguments[1]); break;
    default: Util::CallLuaFunction(name, arguments[0], arguments[1], arguments[2]); break;
    }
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
