#pragma once
// SdlAudioOutput: the machine's audio device through SDL2, pulling stereo float frames from a fill
// function on SDL's audio thread.

#include <functional>
#include <memory>
#include <span>
#include <string>

namespace skiff::engine {

class SdlAudioOutput {
public:
    using Fill = std::function<void(std::span<float> interleavedStereo)>;

    // Nullptr when SDL has no audio device to open (the reason goes to `problem`).
    static std::unique_ptr<SdlAudioOutput> Open(int frequency, Fill fill, std::string& problem);
    // Closes the device; SDL's audio thread has stopped calling `fill` on return.
    ~SdlAudioOutput();
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    const std::string& DriverName() const { return mDriver; }

private:
    SdlAudioOutput() = default;
    static void Callback(void* user, unsigned char* stream, int length);

    unsigned mDevice = 0;
    Fill mFill;
    std::string mDriver;
};

} // namespace skiff::engine
