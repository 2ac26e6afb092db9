#pragma once
// Short accessors of the common managers, for scripts and host code; each answers nullptr when that
// manager is not registered. Each accessor is defined beside its manager, and the class lookup beside the
// start-up chain's table of host classes, so that this base header reaches no subsystem.

#include "engine/object/ComponentRegistry.h"
#include "engine/object/Object.h"

#include <string_view>

namespace skiff::host {

class AssetGameMgr;
class AudioGameMgr;
class DepthGameMgr;
class LangGameMgr;
class LuaGameMgr;
class MainGameMgr;
class NetGameMgr;
class ThreadGameMgr;

class MgrUtil {
public:
    static AssetGameMgr* GetAssetGameMgr();
    static DepthGameMgr* GetDepthGameMgr();
    static LuaGameMgr* GetLuaGameMgr();
    static MainGameMgr* GetMainGameMgr();
    // The same as a weak handle, for callers that keep it without knowing the boot manager's class.
    static engine::Ref<MainGameMgr> GetMainGameMgrRef();
    static NetGameMgr* GetNetGameMgr();
    static ThreadGameMgr* GetThreadGameMgr();
    static LangGameMgr* GetLangGameMgr();
    static AudioGameMgr* GetAudioGameMgr();
    // A host class by name, or nullptr when there is none.
    static const engine::ComponentType* GetType(std::string_view className);
};

} // namespace skiff::host
