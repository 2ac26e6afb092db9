#pragma once
// DevicePlatform: what a Device asks of the machine it runs on. The headless platform answers from the
// operating system and the process; a windowed platform (window, input, system clipboard) replaces it.

#include "engine/device/NetworkReachability.h"

#include <string>

namespace skiff::engine {

// How long the screen may stay idle before the system dims and locks it.
enum class SleepTimeout { SystemSetting, NeverSleep };

class DevicePlatform {
public:
    virtual ~DevicePlatform() = default;

    virtual NetworkReachability InternetReachability() = 0;
    virtual std::string ClipboardText() = 0;
    virtual void SetClipboardText(const std::string& text) = 0;

    // Told when the application changes these, so that a windowed platform can hold off the screen saver
    // or report only the first touch.
    virtual void ApplySleepTimeout(SleepTimeout timeout) = 0;
    virtual void ApplyMultiTouch(bool enabled) = 0;
};

} // namespace skiff::engine
