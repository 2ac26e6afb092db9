#pragma once
// KOLTAGAMESDK: the bridge to the phone's native SDK, one persistent component on its own screen object
// "KOLTAGAMESDK". Scripts call its commands (login, purchase, copy text ...), which become named native
// methods; the native side's messages ("NAME|data") come back through OnMessage and reach the script
// function "sdkmgr.message". It also runs the cloud-account requests and the scripts' form posts
// (KOLTAGAMESDKCloud.cpp), each as a step sequence that reports through OnMessage.

#include "engine/device/NativeActivity.h"
#include "engine/object/Component.h"
#include "host/sdk/INativekoltasdk.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skiff::host {

class KOLTAGAMESDK : public engine::Component, public engine::NativeMessageReceiver {
    SKIFF_COMPONENT(KOLTAGAMESDK)
public:
    static constexpr std::string_view KOLTASDKNAME = "KOLTAGAMESDK";     // sic: a fixed name
    static constexpr std::string_view LUASDKRECEIVER = "sdkmgr.message"; // sic: the name scripts use

    using RequestCallback = std::function<void(bool success, const std::string& text)>;
    using FormTable = std::vector<std::pair<std::string, std::string>>;

    // The bridge of the running application, created on first use (a new screen object "KOLTAGAMESDK"
    // kept across scene changes) and initialised once. Throws when no application runs.
    static KOLTAGAMESDK& GetInstance();

    // Picks the native implementation: the activity's (Androidkoltasdk) when the application has one,
    // the host-side answers (Defaultkoltasdk) otherwise, and initialises it.
    void Initialize();

    std::unique_ptr<INativekoltasdk> sdkplugins;

    // ---- Commands ----
    void Login(int32_t type) { CallNative("gamelogin", {type}); }                                  // sic: log readers
    void Logout() { CallNative("gamelogout", {}); }                                                // sic: log readers
    void Facebookbind() { CallNative("gamefbbind", {}); }                                          // sic: a fixed name
    void Googlebind() { CallNative("gamegooglebind", {}); }                                        // sic: a fixed name
    void Purchase(const std::string& json) { CallNative("gamepurchase", {json}); }                 // sic: a fixed name
    void Gamedata(const std::string& json) { CallNative("gamedata", {json}); }                     // sic: a fixed name
    void Upload(const std::string& json, int32_t type) { CallNative("gameupload", {json, type}); } // sic: a fixed name
    void ShowAIHelp() { CallNative("gameshowaihelp", {}); }                                        // sic: a fixed name
    void CopyText(const std::string& text) { CallNative("copyText", {text}); }                     // sic: a fixed name
    std::optional<engine::Bytes> LoadAsset(const std::string& path);
    // The file's bytes as UTF-8 text; empty when there is no file.
    std::string LoadAssetText(const std::string& path);
    std::optional<std::string> GetDeviceId();
    void InitSDK() {}

    // ---- Native messages ----
    // Logs "SDK Message: " + param (while logging is on), splits it at "|" and calls "sdkmgr.message"
    // with the first two parts; a message without "|" passes its whole text and an empty second part.
    void OnMessage(const std::string& param);
    void OnNativeMessage(std::string_view operation, const std::string& text) override;

    // The phone's back key: the native method "exit". Update calls it in each frame the key went down.
    void OnBackKey() { CallNative("exit", {}); }

    // ---- Cloud account and form posts (KOLTAGAMESDKCloud.cpp) ----
    void CloudRegister(const std::string& url, const std::string& email, const std::string& password);
    void CloudLogin(const std::string& url1, const std::string& url2, const std::string& email,
                    const std::string& password, const std::string& channel);
    void UrlRequest(const std::string& url, const std::string& param, const std::string& msgname);
    void RawCloudLogin(const std::string& url, const std::string& email, const std::string& password,
                       const std::string& keepalive, const std::string& channel);
    // Throws std::invalid_argument when the key or secret is missing or malformed, or the body empty.
    void CloudRequest(const std::string& url, const std::string& data, RequestCallback callback);
    void WebRequest(const std::string& url, FormTable dict, RequestCallback callback, bool logResponse = true);
    void WebRequest(const std::string& url, RequestCallback callback, bool logResponse = true);

    // The signed query "data=D&sign=S" of a body under the given key and secret (D: the TEA cipher text
    // of the body's ASCII form in hex, S: SHA-1 of the body and the secret in hex).
    static std::string SignedQuery(const std::string& data, std::string_view key, std::string_view secret);
    // A fresh 8-character login salt from the cryptographic random source.
    static std::string DrawSalt();

protected:
    void Update() override;

private:
    void CallNative(std::string_view method, const NativeArguments& args);
    void Deliver(const std::string& param, bool loggable);
};

} // namespace skiff::host
