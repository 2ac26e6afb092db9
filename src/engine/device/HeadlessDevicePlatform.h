#pragma once
// The platform of a run without a window: reachability from the machine's interfaces, and a clipboard
// that lives in the process (there is no desktop to share it with), so text copied by the game can be
// pasted back by the game and read by tests.

#include "engine/device/DevicePlatform.h"

#include <string>

namespace skiff::engine {

class HeadlessDevicePlatform final : public DevicePlatform {
public:
    NetworkReachability InternetReachability() override { return CurrentReachability(); }
    std::string ClipboardText() override { return mClipboard; }
    void SetClipboardText(const std::string& text) override { mClipboard = text; }
    // No screen to keep awake and no touches to filter.
    void ApplySleepTimeout(SleepTimeout) override {}
    void ApplyMultiTouch(bool) override {}

private:
    std::string mClipboard;
};

} // namespace skiff::engine
