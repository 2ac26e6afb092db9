// The table of the host's classes, built once from the host's component registrations plus the classes
// that are not components.
#include "host/startup/HostClasses.h"

#include "host/core/MgrUtil.h"
#include "host/startup/HostComponents.h"

#include <map>
#include <string>

namespace skiff::host {

namespace {

struct PlainClass {
    const char* name;
    const char* baseName;
};

// Host classes that templates never make, so the component registrations do not list them.
constexpr PlainClass PLAIN_CLASSES[] = {
    {"AppFacade", "Facade"},
    {"GameMgr", "Component"},
    {"MainGameMgr", "GameMgr"},
    {"ThreadGameMgr", "GameMgr"},
    {"MgrUtil", ""},
    {"GameConst", ""},
    {"GameConfig", ""},
    {"Util", ""},
    {"PreloadViewData", ""},
    {"PreloadMediator", "Mediator"},
    {"BaseView", ""},
    {"UIChild", ""},
    {"TemplateAsset", ""},
    {"TimerInfo", ""},
    {"ByteBuffer", ""},
    {"AnalyticsGameSdk", ""},
};

std::map<std::string, engine::ComponentType, std::less<>> BuildTable() {
    std::map<std::string, engine::ComponentType, std::less<>> table;
    for (const PlainClass& plain : PLAIN_CLASSES)
        table[std::string(HOST_CLASS_PREFIX) + plain.name] = engine::ComponentType{plain.name, plain.baseName, {}, {}};
    engine::ComponentRegistry registry;
    RegisterHostComponents(registry);
    for (const engine::ComponentType* type : registry.Types())
        table[std::string(HOST_CLASS_PREFIX) + type->name] = engine::ComponentType{type->name, type->baseName, {}, {}};
    return table;
}

} // namespace

const engine::ComponentType* FindHostClass(std::string_view fullName) {
    // Constant data derived from the code, not process state: built on first use, never changed.
    static const auto table = BuildTable();
    auto found = table.find(fullName);
    return found != table.end() ? &found->second : nullptr;
}

// MgrUtil's class lookup for scripts answers from this table, which lists every subsystem's classes.
const engine::ComponentType* MgrUtil::GetType(std::string_view className) { return FindHostClass(className); }

} // namespace skiff::host
