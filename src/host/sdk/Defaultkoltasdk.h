#pragma once
// Defaultkoltasdk: the bridge's host-side behaviour for runs without the native SDK: "copyText" puts
// text on the clipboard, "loadAsset" reads a file, "getdeviceId" gives the hardware address; every
// other method (login, purchase, "exit" ...) does nothing.

#include "host/sdk/INativekoltasdk.h"

#include <functional>
#include <map>

namespace skiff::host {

class Defaultkoltasdk final : public INativekoltasdk {
public:
    using Handler = std::function<NativeValue(const NativeArguments&)>;

    void Initialize() override;
    using INativekoltasdk::Call;
    void Call(std::string_view method, const NativeArguments& args) override;

    std::map<std::string, Handler, std::less<>> mDict;

protected:
    // An unknown method gives none; a handler's result of the other type throws std::runtime_error.
    NativeValue CallForValue(std::string_view method, const NativeArguments& args, size_t wanted) override;
};

} // namespace skiff::host
