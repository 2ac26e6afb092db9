// Device values with their checks, and the hand-over of the switches to the platform.
#include "engine/device/Device.h"

#include "engine/base/Assert.h"
#include "engine/device/HeadlessDevicePlatform.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace skiff::engine {

// Checks and stores the device's screen values, and passes the sleep and multi-touch switches on
// to the platform object. The default constructor supplies a headless platform, so both
// constructors end with one in place.
Device::Device() : Device(std::make_unique<HeadlessDevicePlatform>()) {}

Device::Device(std::unique_ptr<DevicePlatform> platform) : mPlatform(std::move(platform)) {
    // Other methods use mPlatform without a null check and rely on this.
    SKIFF_ASSERT(mPlatform != nullptr);
}

void Device::SetScreenSize(int width, int height) {
    auto valid = [](int side) { return side >= 1 && side <= MAX_SCREEN_SIDE; };
    // Both sides are checked before either is stored, so 720x0 throws and leaves the old size
    // whole.
    if (!valid(width) || !valid(height)) {
        throw std::invalid_argument("screen size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is out of range: each side must be 1 to " + std::to_string(MAX_SCREEN_SIDE) +
                                    " pixels");
    }
    mScreenWidth = width;
    mScreenHeight = height;
}

void Device::SetScreenDpi(float dpi) {
    // NaN compares false with 0, so the sign test alone would let it through.
    if (!std::isfinite(dpi) || dpi <= 0.0f)
        throw std::invalid_argument("screen density " + std::to_string(dpi) + " must be a number above 0");
    mScreenDpi = dpi;
}

void Device::SetScreenSleepTimeout(SleepTimeout timeout) {
    mSleepTimeout = timeout;
    mPlatform->ApplySleepTimeout(timeout);
}

void Device::SetMultiTouchEnabled(bool enabled) {
    mMultiTouchEnabled = enabled;
    mPlatform->ApplyMultiTouch(enabled);
}

} // namespace skiff::engine
