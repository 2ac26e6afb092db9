// Device values that can be refused, and the switches reaching the platform.
#include "engine/device/Device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace skiff::engine {
namespace {

// Tests Device on values it must refuse and on calls it must pass to its DevicePlatform. The
// refusal case stores a good size and density before it tries bad ones, so the reads at its end
// show that a setter which throws leaves the earlier values in place. The other case gives the
// device a recording platform and compares what arrived there, and what came back from it, with
// the calls made on the device.
TEST(Device, RefusesScreenSizesAndDensitiesOutOfRangeAndKeepsTheOldOnes) {
    Device device;
    device.SetScreenSize(1080, 1920);
    device.SetScreenDpi(480);
    const int badSizes[][2] = {{0, 1280}, {720, -1}, {Device::MAX_SCREEN_SIDE + 1, 10}};
    for (const auto& size : badSizes)
        EXPECT_THROW(device.SetScreenSize(size[0], size[1]), std::invalid_argument) << size[0] << "x" << size[1];
    // NaN compares false with every bound, so a check such as dpi <= 0 would let it through;
    // infinity passes that check too.
    for (float dpi : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()})
        EXPECT_THROW(device.SetScreenDpi(dpi), std::invalid_argument) << dpi;
    EXPECT_EQ(device.ScreenWidth(), 1080);
    EXPECT_EQ(device.ScreenHeight(), 1920);
    EXPECT_EQ(device.ScreenDpi(), 480.0f);
}

// Records what the device hands over, to show that switching reaches the platform.
class RecordingPlatform final : public DevicePlatform {
public:
    NetworkReachability InternetReachability() override { return NetworkReachability::ReachableViaCarrierDataNetwork; }
    std::string ClipboardText() override { return clipboard; }
    // The brackets mark text that went through the platform: "code 42" reads back as "[code 42]",
    // which a copy kept inside the device could not give.
    void SetClipboardText(const std::string& text) override { clipboard = "[" + text + "]"; }
    void ApplySleepTimeout(SleepTimeout timeout) override { sleepTimeout = timeout; }
    void ApplyMultiTouch(bool enabled) override { multiTouch = enabled; }

    std::string clipboard;
    SleepTimeout sleepTimeout = SleepTimeout::SystemSetting;
    bool multiTouch = true;
};

TEST(Device, HandsSwitchesAndQueriesToItsPlatform) {
    auto platform = std::make_unique<RecordingPlatform>();
    // Taken before the move below, which leaves the pointer null.
    RecordingPlatform& recorder = *platform;
    Device device(std::move(platform));
    device.SetScreenSleepTimeout(SleepTimeout::NeverSleep);
    device.SetMultiTouchEnabled(false);
    device.SetClipboardText("code 42");
    EXPECT_EQ(recorder.sleepTimeout, SleepTimeout::NeverSleep);
    EXPECT_FALSE(recorder.multiTouch);
    EXPECT_EQ(device.ClipboardText(), "[code 42]");
    EXPECT_EQ(device.InternetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
}

} // namespace
} // namespace skiff::engine
