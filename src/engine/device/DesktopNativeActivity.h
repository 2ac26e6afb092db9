#pragma once
// The desktop's stand-in for the phone's activity: logs each call ("Native call: gamelogin(1)") and
// answers from a responder (scripted replies, see NativeResponder.h). A method the responder does not
// script returns nothing and sends nothing, as an SDK that ignores the call would, except "loadAsset",
// which reads the packaged file as the phone's does (a path inside the streaming assets; none when the
// file is missing or the path leaves the package).

#include "engine/device/NativeActivity.h"
#include "engine/device/NativeResponder.h"

#include <memory>
#include <vector>

namespace skiff::engine {

class DesktopNativeActivity final : public NativeActivity {
public:
    // Without a responder every call is logged and answered with nothing.
    explicit DesktopNativeActivity(std::unique_ptr<NativeResponder> responder = nullptr);

    NativeResult Call(std::string_view method, const NativeArguments& arguments) override;
    std::vector<NativeMessage> TakeMessages() override;

    // Every call made so far, as DescribeNativeCall writes it (for tests and tools).
    const std::vector<std::string>& CallLog() const { return mCallLog; }

private:
    std::unique_ptr<NativeResponder> mResponder;
    std::vector<NativeMessage> mOutbox;
    std::vector<std::string> mCallLog;
};

} // namespace skiff::engine
