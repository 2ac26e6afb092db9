// The SDK bridge: the singleton, its native commands and the delivery of native messages to the scripts.
#include "host/sdk/KOLTAGAMESDK.h"

#include "engine/input/InputEvents.h"
#include "engine/input/NativeActivityHost.h"
#include "engine/loop/App.h"
#include "engine/object/World.h"
#include "host/sdk/Androidkoltasdk.h"
#include "host/sdk/Defaultkoltasdk.h"
#include "host/services/Util.h"

#include <stdexcept>

namespace skiff::host {

namespace {

// Class-wide as the bridge is: one per running application. A weak reference, so a destroyed bridge (or
// the world of a finished application) reads as none and the next GetInstance makes a new one.
engine::Ref<KOLTAGAMESDK>& Instance() {
    static engine::Ref<KOLTAGAMESDK> instance;
    return instance;
}

} // namespace

KOLTAGAMESDK& KOLTAGAMESDK::GetInstance() {
    if (KOLTAGAMESDK* existing = Instance().Get()) return *existing;
    engine::App* app = engine::App::Current();
    if (app == nullptr) throw std::runtime_error("KOLTAGAMESDK.GetInstance: no application is running");
    engine::World& world = app->GetWorld();
    engine::ScreenObject& object = world.CreateObject(std::string(KOLTASDKNAME));
    world.KeepAcrossSceneChange(object);
    KOLTAGAMESDK& bridge = object.AddComponent<KOLTAGAMESDK>();
    Instance() = engine::Ref<KOLTAGAMESDK>(&bridge);
    bridge.Initialize();
    return bridge;
}

void KOLTAGAMESDK::Initialize() {
    if (GetApp().Extension<engine::NativeActivityHost>().Activity() != nullptr)
        sdkplugins = std::make_unique<Androidkoltasdk>();
    else
        sdkplugins = std::make_unique<Defaultkoltasdk>();
    sdkplugins->Initialize();
}

void KOLTAGAMESDK::Update() {
    // The input phase has drained this frame's events before the updates run.
    if (engine::InputEvents::Of(GetApp()).BackKeyPressed()) OnBackKey();
}

void KOLTAGAMESDK::CallNative(std::string_view method, const NativeArguments& args) {
    if (sdkplugins != nullptr) sdkplugins->Call(method, args);
}

std::optional<engine::Bytes> KOLTAGAMESDK::LoadAsset(const std::string& path) {
    if (sdkplugins == nullptr) return std::nullopt;
    return sdkplugins->Call<engine::Bytes>("loadAsset", {path});
}

std::string KOLTAGAMESDK::LoadAssetText(const std::string& path) {
    std::optional<engine::Bytes> bytes = LoadAsset(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::optional<std::string> KOLTAGAMESDK::GetDeviceId() {
    if (sdkplugins == nullptr) return std::nullopt;
    return sdkplugins->Call<std::string>("getdeviceId", {});
}

void KOLTAGAMESDK::OnMessage(const std::string& param) { Deliver(param, true); }

void KOLTAGAMESDK::OnNativeMessage(std::string_view operation, const std::string& text) {
    if (operation != "OnMessage") return;
    // A script error in the receiver ends this delivery only; the frame loop goes on.
    try {
        OnMessage(text);
    } catch (const std::exception& error) {
        Util::LogError(std::string("sdkmgr.message failed: ") + error.what());
    }
}

void KOLTAGAMESDK::Deliver(const std::string& param, bool loggable) {
    if (loggable) Util::Log("SDK Message: " + param);
    // Only the first two parts go on: a "|" inside the data cuts it there.
    const size_t first = param.find('|');
    const std::string name = param.substr(0, first);
    std::string data;
    if (first != std::string::npos) {
        const size_t second = param.find('|', first + 1);
        data = param.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
    Util::CallLuaFunction(LUASDKRECEIVER, name, data);
}

} // namespace skiff::host
