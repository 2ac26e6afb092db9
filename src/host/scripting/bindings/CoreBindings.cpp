// Script names of the application core and the boot: the notification framework's Facade, AppFacade,
// PreloadViewData (the body scripts give "UpdateVersionFinish"), GameMgr, MgrUtil, GameConst, GameConfig and
// MainGameMgr and ThreadGameMgr.
#include "engine/io/Log.h"
#include "engine/lua/ScriptFunction.h"
#include "engine/lua/ScriptValue.h"
#include "engine/object/ComponentRegistry.h"
#include "host/boot/MainGameMgr.h"
#include "host/boot/ThreadGameMgr.h"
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
inline constexpr bool LIVES_FOR_PROCESS<host::AppFacade> = true;

// A worker job from a script: a table {Key = name, evParams = {...}} whose parameters are texts or
// numbers. The archive of "ExtractFile" (its first parameter) is a string of bytes.
template <>
struct IsValueType<host::ThreadEvent> : std::true_type {};
// Has Is and Get but no Push, so a job travels from a script to the host and not back. Is accepts
// any table, so the shape is not checked there: a table without Key or evParams still converts,
// and the fields it lacks keep their initial state.
template <>
struct ValueConvert<host::ThreadEvent> {
    static bool Is(const StackView& f, int i) { return lua_istable(f.L, i); }
    static host::ThreadEvent Get(const StackView& f, int i) {
        // Turns a relative index into an absolute one, since the pushes below move the top and a
        // relative index would then point at something else. With three values on the stack, -1
        // becomes 3 + (-1) + 1 = 3. Positive indices stay as they are, and so do the
        // pseudo-indices at or below LUA_REGISTRYINDEX, which do not count from the top.
        int table = i < 0 && i > LUA_REGISTRYINDEX ? lua_gettop(f.L) + i + 1 : i;
        host::ThreadEvent job;
        // Key has to be read before evParams, because the type given to the first parameter
        // depends on it.
        lua_getfield(f.L, table, "Key");
        // The exact type is tested because lua_tostring would also accept a number and turn it
        // into text. The name is read as a C string, so it ends at the first zero byte.
        if (lua_type(f.L, -1) == LUA_TSTRING) job.Key = lua_tostring(f.L, -1);
        lua_pop(f.L, 1);
        lua_getfield(f.L, table, "evParams");
        // When evParams is missing or is not a table, the job simply has no parameters. The value
        // fetched, nil included, is on the stack in either case, so the pop after this block is
        // outside the condition.
        if (lua_istable(f.L, -1)) {
            // The raw length is dependable for a list without gaps. With a nil in the middle Lua
            // may report any border, so {"a", nil, "b"} can count as 1 or 3 and the last text may
            // be lost.
            size_t count = lua_objlen(f.L, -1);
            for (size_t n = 1; n <= count; ++n) {
                lua_rawgeti(f.L, -1, static_cast<int>(n));
                size_t length = 0;
                // lua_type is used here and not lua_isnumber, which also says yes to text that
                // looks like a number: the string "12" must stay a text and not become 12.0.
                if (lua_type(f.L, -1) == LUA_TNUMBER) {
                    // The parameter is stored explicitly as a double, so whole numbers arrive as
                    // doubles too, and a job has to ask for that exact type.
                    job.evParams.emplace_back(static_cast<double>(lua_tonumber(f.L, -1)));
                } else if (const char* text =
                               lua_type(f.L, -1) == LUA_TSTRING ? lua_tolstring(f.L, -1, &length) : nullptr) {
                    // Text is taken with its length, so zero bytes inside it survive, which an
                    // archive needs. The bytes are copied while the string is still on the stack,
                    // since Lua may free it after the pop. For "ExtractFile" parameter 1 becomes a
                    // byte vector, while parameter 2 and later stay strings.
                    if (n == 1 && job.Key == "ExtractFile") // sic: the name scripts use
                        job.evParams.emplace_back(std::vector<uint8_t>(text, text + length));
                    else
                        job.evParams.emplace_back(std::string(text, length));
                } else {
                    // The empty entry holds the place, so later parameters keep their positions:
                    // {"a", true, "b"} gives three entries with the middle one empty, and "b" is
                    // still at index 2.
                    job.evParams.emplace_back(); // nil or another type: no value, which the job refuses
                }
                // Takes off the one value this pass pushed. Without it the parameter table would
                // no longer be at -1 and the next lua_rawgeti would index the wrong value.
                lua_pop(f.L, 1);
            }
        }
        lua_pop(f.L, 1);
        return job;
    }
};

// A worker event reaches scripts as a table {evName = name, evParam = value or nil}.
template <>
struct IsValueType<host::NotiData> : std::true_type {};
// The mirror case of the job: Push exists but not Is or Get, so events go from the host to scripts
// and cannot be passed back as this type.
template <>
struct ValueConvert<host::NotiData> {
    // Leaves exactly one new value, the table, on the stack. Each lua_setfield pops the value
    // pushed just before it, which brings the table back to -1 for the next step.
    static void Push(const StackView& f, const host::NotiData& data) {
        lua_createtable(f.L, 0, 2);
        lua_pushlstring(f.L, data.evName.data(), data.evName.size());
        lua_setfield(f.L, -2, "evName");
        // The pointer form of any_cast gives null on a mismatch instead of throwing, and it
        // matches the exact type without converting. That is why float and double are tried
        // separately, and why a payload stored as an int would reach the script as nil.
        if (const auto* number = std::any_cast<float>(&data.evParam)) {
            lua_pushnumber(f.L, *number);
        } else if (const auto* wide = std::any_cast<double>(&data.evParam)) {
            lua_pushnumber(f.L, *wide);
        } else if (const auto* text = std::any_cast<std::string>(&data.evParam)) {
            lua_pushlstring(f.L, text->data(), text->size());
        } else {
            // A value has to be pushed in this branch too, because the lua_setfield below pops one
            // whatever happened. Setting a field to nil leaves it absent, so the script sees a
            // table with evName alone.
            lua_pushnil(f.L);
        }
        lua_setfield(f.L, -2, "evParam");
    }
};
} // namespace skiff::engine::lua

namespace skiff::host::bindings {

namespace {

// A notification can be sent from a script with no body, with a PreloadViewData or with any other
// script value. The typed overload stands before the general one, so a preload body reaches its
// host receivers as the C++ type and not as a wrapped script value.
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

    // sic: the name scripts use
    binder.Class<AppFacade>("AppFacade")
        .Base<engine::Facade>()
        .StaticReadOnly("Instance", []() -> AppFacade& { return AppFacade::Instance(); })
        .ReadOnly("MainObject", &AppFacade::MainObject)
        .Method("Startup", [](AppFacade& self, engine::ScreenObject& main) { self.Startup(main); });

    // Scripts can build an empty body and fill in its fields, or give the label and progress at
    // once. The fields stay writable, so one body can be reused for several notifications.
    binder.Class<PreloadViewData>("PreloadViewData")
        .Constructor<>()
        .Constructor([](const std::string& label, float progress) {
            return PreloadViewData{label, progress};
        })
        .Property("label", &PreloadViewData::label)
        .Property("progress", &PreloadViewData::progress);
}

// GameMgr comes first because MainGameMgr and ThreadGameMgr below name it as their base and take
// Initialize from it.
void BindManagers(engine::lua::Binder& binder) {
    binder.Class<GameMgr>("GameMgr").Base<engine::Component>().Method("Initialize",
                                                                      [](GameMgr& self) { self.Initialize(); });

    // The manager getters are bound as static functions, so a script asks anew at each call and
    // need not keep a manager it fetched earlier.
    binder.Class<MgrUtil>("MgrUtil")
        .Static("GetType",
                [](const std::string& className) -> std::shared_ptr<engine::ComponentType> {
                    // The lookup returns a plain pointer to a type description that the script
                    // does not own. A found type is therefore copied into an object of its own for
                    // the script, and an unknown class name gives nil through the empty pointer.
                    // As it is a copy, comparing addresses with the registered type would fail.
                    const engine::ComponentType* type = MgrUtil::GetType(className);
                    return type != nullptr ? std::make_shared<engine::ComponentType>(*type) : nullptr;
                })
        .Static("GetDepthGameMgr", &MgrUtil::GetDepthGameMgr)
        .Static("GetAssetGameMgr", &MgrUtil::GetAssetGameMgr)
        .Static("GetLangGameMgr", &MgrUtil::GetLangGameMgr)
        .Static("GetAudioGameMgr", &MgrUtil::GetAudioGameMgr)
        .Static("GetMainGameMgr", &MgrUtil::GetMainGameMgr);

    // AddRequestState is open for writing, so scripts can change the manager's state directly,
    // while the three actions are calls.
    binder.Class<MainGameMgr>("MainGameMgr")
        .Base<GameMgr>()
        .Method("CheckGameAddAsset", &MainGameMgr::CheckGameAddAsset)
        .Method("ExitGame", &MainGameMgr::ExitGame)
        .Method("RepairGame", &MainGameMgr::RepairGame)
        .Property("AddRequestState", &MainGameMgr::AddRequestState);

    // A job given to AddEvent passes through ValueConvert<ThreadEvent>, so the script writes a
    // plain table, and the answers come back as tables through ValueConvert<NotiData>. Several
    // events may arrive for one job, each leading to its own call of the script function.
    binder.Class<ThreadGameMgr>("ThreadGameMgr")
        .Base<GameMgr>()
        .Method("AddEvent", [](ThreadGameMgr& self, ThreadEvent ev, engine::lua::ScriptFunction func) {
            // The receiver runs on the worker thread, where no script may run: it only hands each event
            // to the main thread, which calls the script function at the manager's next Update.
            auto function = std::make_shared<engine::lua::ScriptFunction>(std::move(func));
            ThreadGameMgr* manager = &self;
            // The receiver holds a shared pointer to the script function, so copies of the
            // receiver, and the closures it posts, all refer to one function object instead of
            // copying it on the worker thread.
            self.AddEvent(std::move(ev), [manager, function](const NotiData& data) {
                // data is captured by value because the reference is good for the length of the
                // receiver's call, whereas the posted closure runs later on another thread.
                manager->PostToMainThread([function, data] {
                    // Here the code is on the main thread with no script above it to catch an
                    // error, so a failure is logged with the event's name and the remaining events
                    // go on.
                    engine::lua::CallStatus status = function->Call(data);
                    if (status.Failed())
                        engine::Log::Error("ThreadGameMgr: the script receiver of '" + data.evName +
                                           "' failed: " + status.ErrorText());
                });
            });
        });
}

// A read-write static field of GameConst.
template <typename V>
auto StaticField(V& field) {
    // Both closures hold a reference to the field and not a copy, so scripts and host code share
    // one variable. That needs a field with static storage, since the binding outlives this call.
    // The getter returns by value, so a script gets the value as it is at the moment of reading.
    return std::pair{[&field] { return field; }, [&field](V value) { field = std::move(value); }};
}

// Sorts the constants by who may change them: static fields that scripts can read and write,
// values they can just read, and constants handed over when the binding is made.
void BindGameConst(engine::lua::Binder& binder) {
    auto builder = binder.Class<GameConst>("GameConst");
    builder.Constructor<>().Static("GameResName", &GameConst::GameResName);

    // The field parameter is auto& so that one helper serves fields of different types and still
    // binds the static itself. Taking it by value would leave the closures of StaticField with a
    // reference to a dead local.
    auto property = [&builder](const char* name, auto& field) {
        auto [get, set] = StaticField(field);
        builder.StaticProperty(name, get, set);
    };
    // From here to RES_EXTENSION a script assignment changes the C++ static in place, and host
    // code that reads the field afterwards sees the new value. Nothing is checked or announced on
    // such a write, so code that copied a value earlier keeps the old one.
    property("OS", GameConst::OS);
    property("AppChannel", GameConst::AppChannel);
    property("OpenAddAsset", GameConst::OpenAddAsset);
    property("AppVersion", GameConst::AppVersion);
    property("APPGameID", GameConst::APPGameID);
    property("Identifier", GameConst::Identifier);
    property("ConfigURI", GameConst::ConfigURI);
    property("Versioncode", GameConst::Versioncode);
    property("GAMECHANNEL", GameConst::GAMECHANNEL); // sic: the name scripts use
    property("IsLanguages", GameConst::IsLanguages);
    property("GameState", GameConst::GameState);
    property("LogState", GameConst::LogState); // sic: the name scripts use
    property("RES_EXTENSION", GameConst::RES_EXTENSION);

    // The text constants are turned into std::string at each read, so the script gets a copy of
    // its own. The entries given to Constant at the end are different: their value is passed once,
    // during binding.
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

// The static functions have several C++ overloads, so lambdas with exact parameter types are used
// to pick one for each script signature.
void BindGameConfig(engine::lua::Binder& binder) {
    // Set takes a whole text or a list of lines. Get with a second argument returns that fallback
    // through the two-argument overload, but GetInt, GetFloat and GetBool take no fallback here,
    // so a script that needs its own default has to start from Get.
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

// Entry point of the core group. The two ValueConvert specialisations above must be declared
// before the code here that uses these types, since specialising a template after its first
// implicit use is an error.
void BindCore(engine::lua::Binder& binder) {
    BindFacade(binder);
    BindManagers(binder);
    BindGameConst(binder);
    BindGameConfig(binder);
}

} // namespace skiff::host::bindings
