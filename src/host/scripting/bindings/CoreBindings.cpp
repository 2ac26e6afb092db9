// Script names of the application core and the boot: the notification framework's Facade, AppFacade,
// PreloadViewData (the body scripts give "UpdateVersionFinish"), GameMgr, MgrUtil, GameConst, GameConfig and
// MainGameMgr.
#include "engine/lua/ScriptValue.h"
#include "engine/object/ComponentRegistry.h"
#include "host/boot/MainGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConfig.h"
#include "host/core/GameConst.h"
#include "host/core/MgrUtil.h"
#include "host/core/PreloadViewData.h"
#include "host/resources/AssetGameMgr.h"
#include "host/scripting/bindings/BindingGroups.h"
#include "host/services/AudioGameMgr.h"
#include "host/services/DepthGameMgr.h"
#include "host/services/LangGameMgr.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skiff::engine::lua {
// The facade lives for the whole process, so scripts hold it without a life token.
template <>
inline constexpr bool kLivesForProcess<host::AppFacade> = true;
} // namespace skiff::engine::lua

namespace skiff::host::bindings {

namespace {

void BindFacade(engine::lua::Binder& binder) {
    binder.Class<engine::Facade>("Facade")
        .Method("SendNotification", [](engine::Facade& self, const std::string& name) { self.SendNotification(name); })
        .Method("SendNotification", [](engine::Facade& self, const std::string& name,
                                       const PreloadViewData& body) { self.SendNotification(name, body); })
        .Method("SendNotification", [](engine::Facade& self, const std::string& name,
                                       engine::lua::ScriptValue body) { self.SendNotification(name, std::move(body)); })
        .Method("HasCommand", [](const engine::Facade& self, const std::string& name) { return self.HasCommand(name); })
        .Method("HasMediator",
                [](const engine::Facade& self, const std::string& name) { return self.HasMediator(name); });

    binder.Class<AppFacade>("AppFacade")
        .Base<engine::Facade>()
        .StaticReadOnly("Instance", []() -> AppFacade& { return AppFacade::Instance(); })
        .ReadOnly("MainObject", &AppFacade::MainObject)
        .Method("Startup", [](AppFacade& self, engine::ScreenObject& main) { self.Startup(main); });

    binder.Class<PreloadViewData>("PreloadViewData")
        .Constructor<>()
        .Constructor([](const std::string& label, float progress) {
            return PreloadViewData{label, progress};
        })
        .Property("label", &PreloadViewData::label)
        .Property("progress", &PreloadViewData::progress);
}

void BindManagers(engine::lua::Binder& binder) {
    binder.Class<GameMgr>("GameMgr").Base<engine::Component>().Method("Initialize",
                                                                      [](GameMgr& self) { self.Initialize(); });

    binder.Class<MgrUtil>("MgrUtil")
        .Static("GetType",
                [](const std::string& className) -> std::shared_ptr<engine::ComponentType> {
                    const engine::ComponentType* type = MgrUtil::GetType(className);
                    return type != nullptr ? std::make_shared<engine::ComponentType>(*type) : nullptr;
                })
        .Static("GetDepthGameMgr", &MgrUtil::GetDepthGameMgr)
        .Static("GetAssetGameMgr", &MgrUtil::GetAssetGameMgr)
        .Static("GetLangGameMgr", &MgrUtil::GetLangGameMgr)
        .Static("GetAudioGameMgr", &MgrUtil::GetAudioGameMgr)
        .Static("GetMainGameMgr", &MgrUtil::GetMainGameMgr);

    binder.Class<MainGameMgr>("MainGameMgr")
        .Base<GameMgr>()
        .Method("CheckGameAddAsset", &MainGameMgr::CheckGameAddAsset)
        .Method("ExitGame", &MainGameMgr::ExitGame)
        .Method("RepairGame", &MainGameMgr::RepairGame)
        .Property("AddRequestState", &MainGameMgr::AddRequestState);
}

// A read-write static field of GameConst.
template <typename V>
auto StaticField(V& field) {
    return std::pair{[&field] { return field; }, [&field](V value) { field = std::move(value); }};
}

void BindGameConst(engine::lua::Binder& binder) {
    auto builder = binder.Class<GameConst>("GameConst");
    builder.Constructor<>().Static("GameResName", &GameConst::GameResName);

    auto property = [&builder](const char* name, auto& field) {
        auto [get, set] = StaticField(field);
        builder.StaticProperty(name, get, set);
    };
    property("OS", GameConst::OS);
    property("AppChannel", GameConst::AppChannel);
    property("OpenAddAsset", GameConst::OpenAddAsset);
    property("AppVersion", GameConst::AppVersion);
    property("APPGameID", GameConst::APPGameID);
    property("Identifier", GameConst::Identifier);
    property("ConfigURI", GameConst::ConfigURI);
    property("Versioncode", GameConst::Versioncode);
    property("GAMECHANNEL", GameConst::GAMECHANNEL);
    property("IsLanguages", GameConst::IsLanguages);
    property("GameState", GameConst::GameState);
    property("LogState", GameConst::LogState);
    property("RES_EXTENSION", GameConst::RES_EXTENSION);

    builder.StaticReadOnly("FileData", [] { return std::string(GameConst::FileData); })
        .StaticReadOnly("FileDataTxt", [] { return std::string(GameConst::FileDataTxt); })
        .StaticReadOnly("AddFileData", [] { return std::string(GameConst::AddFileData); })
        .StaticReadOnly("BaseData", [] { return std::string(GameConst::BaseData); })
        .StaticReadOnly("BaseDataTxt", [] { return std::string(GameConst::BaseDataTxt); })
        .StaticReadOnly("PasswordKey", &GameConst::PasswordKey)
        .StaticReadOnly("Is32Bit", &GameConst::Is32Bit)
        .StaticReadOnly("CachePath", &GameConst::CachePath)
        .StaticReadOnly("DataPath", &GameConst::DataPath)
        .StaticReadOnly("StreamPath", &GameConst::StreamPath)
        .StaticReadOnly("AssetsPath", &GameConst::AssetsPath)
        .StaticReadOnly("GameSettingPath", &GameConst::GameSettingPath)
        .StaticReadOnly("SetupPath", &GameConst::SetupPath)
        .StaticReadOnly("ZipResPath", &GameConst::ZipResPath)
        .StaticReadOnly("ConfigPath", &GameConst::ConfigPath)
        .StaticReadOnly("ResourcsePath", &GameConst::ResourcsePath)
        .StaticReadOnly("DataResPath", &GameConst::DataResPath)
        .Constant("BundleMode", GameConst::BundleMode)
        .Constant("TimerInterval", GameConst::TimerInterval)
        .Constant("GameFrameRate", GameConst::GameFrameRate);
}

void BindGameConfig(engine::lua::Binder& binder) {
    binder.Class<GameConfig>("GameConfig")
        .Static("Set", [](const std::string& text) { GameConfig::Set(text); })
        .Static("Set", [](const std::vector<std::string>& lines) { GameConfig::Set(lines); })
        // A boolean, then a number, then text: a number would also pass for text.
        .Static("Add", [](const std::string& key, bool value) { GameConfig::Add(key, value); })
        .Static("Add", [](const std::string& key, double value) { GameConfig::Add(key, value); })
        .Static("Add",
                [](const std::string& key, const std::string& value) { GameConfig::Add(key, std::string_view(value)); })
        .Static("Get", [](const std::string& key) { return GameConfig::Get(key); })
        .Static("Get",
                [](const std::string& key, const std::string& fallback) { return GameConfig::Get(key, fallback); })
        .Static("GetInt", [](const std::string& key) { return GameConfig::GetInt(key); })
        .Static("GetFloat", [](const std::string& key) { return GameConfig::GetFloat(key); })
        .Static("GetBool", [](const std::string& key) { return GameConfig::GetBool(key); });
}

} // namespace

void BindCore(engine::lua::Binder& binder) {
    BindFacade(binder);
    BindManagers(binder);
    BindGameConst(binder);
    BindGameConfig(binder);
}

} // namespace skiff::host::bindings
