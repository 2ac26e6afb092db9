#pragma once
// Device: the device services of one application (owned by the app): screen size and density, screen
// sleep, the target frame rate the frame loop paces itself by, the multi-touch switch, the application
// identifier, network reachability and the clipboard. Nothing here is class-wide: each value belongs to
// the running application and its screen, so two apps in one process (tests run several) keep their own.

#include "engine/device/DevicePlatform.h"
#include "engine/device/SystemLanguage.h"

#include <memory>
#include <string>
#include <utility>

namespace skiff::engine {

class Device {
public:
    static constexpr int DEFAULT_SCREEN_WIDTH = 720;
    static constexpr int DEFAULT_SCREEN_HEIGHT = 1280;
    // The density of a 720 × 1280 phone screen of about 4.6 inches.
    static constexpr float DEFAULT_SCREEN_DPI = 320.0f;
    // Bounds a side so that a frame buffer of the screen stays a sane allocation.
    static constexpr int MAX_SCREEN_SIDE = 16384;

    // A headless device.
    Device();
    explicit Device(std::unique_ptr<DevicePlatform> platform);
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // ---- Screen ----
    int ScreenWidth() const { return mScreenWidth; }
    int ScreenHeight() const { return mScreenHeight; }
    float ScreenDpi() const { return mScreenDpi; }
    // Sizes in pixels, each from 1 to MAX_SCREEN_SIDE; anything else throws std::invalid_argument and
    // changes nothing.
    void SetScreenSize(int width, int height);
    // A finite density above 0; anything else throws std::invalid_argument and changes nothing.
    void SetScreenDpi(float dpi);

    SleepTimeout ScreenSleepTimeout() const { return mSleepTimeout; }
    void SetScreenSleepTimeout(SleepTimeout timeout);

    // ---- Frame pacing and input ----
    // Frames per second the frame loop aims for; 0 or less (the default, -1) means no cap.
    int TargetFrameRate() const { return mTargetFrameRate; }
    void SetTargetFrameRate(int framesPerSecond) { mTargetFrameRate = framesPerSecond; }

    // On by default; off, only the first touch is reported.
    bool MultiTouchEnabled() const { return mMultiTouchEnabled; }
    void SetMultiTouchEnabled(bool enabled);

    // ---- Application and system ----
    // The installed package's identifier, set at launch.
    const std::string& ApplicationIdentifier() const { return mApplicationIdentifier; }
    void SetApplicationIdentifier(std::string identifier) { mApplicationIdentifier = std::move(identifier); }

    // Asked of the platform at each call, so it follows the network as it comes and goes.
    NetworkReachability InternetReachability() const { return mPlatform->InternetReachability(); }

    std::string ClipboardText() const { return mPlatform->ClipboardText(); }
    void SetClipboardText(const std::string& text) { mPlatform->SetClipboardText(text); }

    // The system language: the one set (a phone's own setting, a test), else this desktop's locale.
    SystemLanguage Language() const { return mLanguageSet ? mLanguage : DetectSystemLanguage(); }
    void SetLanguage(SystemLanguage language) {
        mLanguage = language;
        mLanguageSet = true;
    }

    DevicePlatform& Platform() { return *mPlatform; }

private:
    std::unique_ptr<DevicePlatform> mPlatform;
    int mScreenWidth = DEFAULT_SCREEN_WIDTH;
    int mScreenHeight = DEFAULT_SCREEN_HEIGHT;
    float mScreenDpi = DEFAULT_SCREEN_DPI;
    SleepTimeout mSleepTimeout = SleepTimeout::SystemSetting;
    int mTargetFrameRate = -1;
    bool mMultiTouchEnabled = true;
    std::string mApplicationIdentifier = "skiff.game";
    SystemLanguage mLanguage = SystemLanguage::Unknown;
    bool mLanguageSet = false;
};

} // namespace skiff::engine
