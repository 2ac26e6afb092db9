// Script names of the platform bridge (KOLTAGAMESDK, AnalyticsGameSdk) and of the image loaders
// (RawImageLoad, UIStreamImage).
#include "engine/assets/Texture.h"
#include "host/resources/RawImageLoad.h"
#include "host/resources/UIStreamImage.h"
#include "host/scripting/bindings/BindingGroups.h"
#include "host/sdk/AnalyticsGameSdk.h"
#include "host/sdk/KOLTAGAMESDK.h"

#include <optional>
#include <string>

namespace skiff::host::bindings {

namespace {

using engine::Component;

// Registers the platform bridge, the analytics calls and two image components with the script
// binder, mostly as thin lambdas that hand their arguments on to the host class of the same name.
// BindPlatformBridge is the entry point and runs the three helpers on one binder. The bridge is
// reached through an instance that GetInstance supplies, the analytics calls are static and need
// no object, and the image loaders are used on component instances. A lambda without a return
// gives the script nothing back, so LoadAsset, LoadAssetText and GetDeviceId are the bridge
// methods that answer with a value.
void BindBridge(engine::lua::Binder& binder) {
    // GetInstance takes the address of a reference, so the lambda cannot return null, and the
    // pointer gives the script no ownership of the bridge.
    binder
        .Class<KOLTAGAMESDK>("KOLTAGAMESDK") // sic: log readers
        .Base<Component>()
        .Static("GetInstance", []() -> KOLTAGAMESDK* { return &KOLTAGAMESDK::GetInstance(); })
        .Method("OnMessage", [](KOLTAGAMESDK& self, const std::string& param) { self.OnMessage(param); })
        .Method("UrlRequest", [](KOLTAGAMESDK& self, const std::string& url, const std::string& param,
                                 const std::string& msgname) { self.UrlRequest(url, param, msgname); })
        .Method("CopyText", [](KOLTAGAMESDK& self, const std::string& text) { self.CopyText(text); })
        .Method("LoadAsset", [](KOLTAGAMESDK& self, const std::string& path) { return self.LoadAsset(path); })
        .Method("LoadAssetText", [](KOLTAGAMESDK& self, const std::string& path) { return self.LoadAssetText(path); })
        .Method("Login", [](KOLTAGAMESDK& self, int32_t type) { self.Login(type); })
        .Method("Logout", [](KOLTAGAMESDK& self) { self.Logout(); })
        .Method("Facebookbind", [](KOLTAGAMESDK& self) { self.Facebookbind(); })
        .Method("Googlebind", [](KOLTAGAMESDK& self) { self.Googlebind(); })
        .Method("Purchase", [](KOLTAGAMESDK& self, const std::string& json) { self.Purchase(json); })
        .Method("Gamedata", [](KOLTAGAMESDK& self, const std::string& json) { self.Gamedata(json); })
        .Method("Upload", [](KOLTAGAMESDK& self, const std::string& json, int32_t type) { self.Upload(json, type); })
        .Method("ShowAIHelp", [](KOLTAGAMESDK& self) { self.ShowAIHelp(); })
        .Method("GetDeviceId", [](KOLTAGAMESDK& self) { return self.GetDeviceId(); })
        .Method("InitSDK", [](KOLTAGAMESDK& self) { self.InitSDK(); })
        .Method("CloudRegister", [](KOLTAGAMESDK& self, const std::string& url, const std::string& email,
                                    const std::string& password) { self.CloudRegister(url, email, password); })
        .Method("CloudLogin", [](KOLTAGAMESDK& self, const std::string& url1, const std::string& url2,
                                 const std::string& email, const std::string& password, const std::string& channel) {
            // All five parameters are strings, so a swapped pair would still compile. The order
            // here has to match the host method: both URLs, then email, password and channel.
            self.CloudLogin(url1, url2, email, password, channel);
        });
}

// Each entry forwards to a static host function, so scripts need no instance, although the empty
// constructor lets them create one. CustomEvent is registered twice under one name: a call with an
// id and content fits the first form, a call with the id alone fits the second. Dropping either
// entry would leave scripts that use that form without a match.
void BindAnalytics(engine::lua::Binder& binder) {
    using A = AnalyticsGameSdk;
    binder.Class<A>("AnalyticsGameSdk")
        .Constructor<>()
        .Static("Init", [](const std::string& id, const std::string& channel) { A::Init(id, channel); })
        .Static("SetAccount", [](const std::string& playerid) { A::SetAccount(playerid); })
        .Static("SetGameServer", [](const std::string& servername) { A::SetGameServer(servername); })
        .Static("SetAccountName", [](const std::string& playername) { A::SetAccountName(playername); })
        .Static("SetAge", [](int32_t age) { A::SetAge(age); })
        .Static("SetGender", [](int32_t gender) { A::SetGender(gender); })
        .Static("SetLevel", [](int32_t level) { A::SetLevel(level); })
        .Static("ChargeRequest", [](const std::string& param) { A::ChargeRequest(param); })
        .Static("ChargeSuccess", [](const std::string& orderid) { A::ChargeSuccess(orderid); })
        .Static("GetReward", [](double num, const std::string& reason) { A::GetReward(num, reason); })
        .Static("ItemPurchase",
                [](const std::string& name, int32_t number, double diamond) { A::ItemPurchase(name, number, diamond); })
        .Static("ItemUse", [](const std::string& name, int32_t number) { A::ItemUse(name, number); })
        .Static("MissionBegin", [](const std::string& missionId) { A::MissionBegin(missionId); })
        .Static("MissionCompleted", [](const std::string& missionId) { A::MissionCompleted(missionId); })
        .Static("MissionFailed", [](const std::string& missionId,
                                    const std::string& failedCause) { A::MissionFailed(missionId, failedCause); })
        .Static("CustomEvent",
                [](const std::string& eventid, const std::string& content) { A::CustomEvent(eventid, content); })
        .Static("CustomEvent", [](const std::string& eventid) { A::CustomEvent(eventid); });
}

// Binds the two image components, mixing plain member access with calls into the host. A member
// bound by its pointer is read and written directly, while a pair of lambdas runs the host's
// getter and setter.
void BindImageLoaders(engine::lua::Binder& binder) {
    // Writing m_IsDirty sets the field without going through SetDirty, whereas writing source runs
    // set_source. The setter takes an optional, so having no source stays distinct from an empty
    // string.
    binder.Class<RawImageLoad>("RawImageLoad")
        .Base<Component>()
        .Method("SetDirty", [](RawImageLoad& self) { self.SetDirty(); })
        .Property("m_IsDirty", &RawImageLoad::m_IsDirty)
        .Property(
            "source", [](const RawImageLoad& self) { return self.source(); },
            [](RawImageLoad& self, std::optional<std::string> value) { self.set_source(std::move(value)); });

    // The three load methods each take one string and return nothing to the script. The path
    // property is bound as a plain member, so assigning it calls none of them.
    binder.Class<UIStreamImage>("UIStreamImage")
        .Base<Component>()
        .Method("SetRawImage",
                [](UIStreamImage& self, engine::Texture* texture) {
                    // The script supplies a raw pointer but the widget wants a shared one, so
                    // Share provides it and the cast restores the Texture type. The null test must
                    // come first because IsAlive is called through the pointer. A null or dead
                    // texture still reaches SetRawImage, as nullptr, rather than the call being
                    // skipped.
                    self.SetRawImage(texture != nullptr && texture->IsAlive()
                                         ? std::static_pointer_cast<engine::Texture>(texture->Share())
                                         : nullptr);
                })
        .Method("LoadStream", [](UIStreamImage& self, const std::string& path) { self.LoadStream(path); })
        .Method("LoadStreamAsset", [](UIStreamImage& self, const std::string& path) { self.LoadStreamAsset(path); })
        .Method("LoadURL", [](UIStreamImage& self, const std::string& url) { self.LoadURL(url); })
        .Property("path", &UIStreamImage::path);
}

} // namespace

// The helpers above sit in an unnamed namespace, so this is the function other source files can
// call to get all of these bindings.
void BindPlatformBridge(engine::lua::Binder& binder) {
    BindBridge(binder);
    BindAnalytics(binder);
    BindImageLoaders(binder);
}

} // namespace skiff::host::bindings
