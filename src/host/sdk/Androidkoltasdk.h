#pragma once
// Androidkoltasdk: the bridge's native implementation over the application's activity (the phone's Java
// methods; on the desktop, the stand-in the run was given). Failures are logged ("Call Native Failed: ")
// and never reach the caller; a result call then gives none.

#include "engine/device/NativeActivity.h"
#include "host/sdk/INativekoltasdk.h"

#include <string>

namespace skiff::host {

class Androidkoltasdk final : public INativekoltasdk {
public:
    // Takes the current application's activity (none when it runs without one: every call then fails
    // and is logged). Sets STREAM_PATH.
    void Initialize() override;
    using INativekoltasdk::Call;
    void Call(std::string_view method, const NativeArguments& args) override;

    engine::NativeActivity* mAcitivy = nullptr; // sic: the field's fixed name
    // The streaming-assets folder followed by "/", removed from "loadAsset" paths.
    inline static std::string STREAM_PATH;

protected:
    NativeValue CallForValue(std::string_view method, const NativeArguments& args, size_t wanted) override;
};

} // namespace skiff::host
