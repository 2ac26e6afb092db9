// SDL2 audio device: 32-bit float stereo at the mixer's rate.
#include "engine/media/SdlAudioOutput.h"

#include <SDL.h>

namespace skiff::engine {

// Connects a fill function to the SDL audio device: Open starts SDL's audio subsystem, stores the
// function, opens the device and unpauses it, after which SDL calls Callback on its own thread for
// each block. The object's address is the callback's user data, so it must stay put until the
// destructor has closed the device.
std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(int frequency, Fill fill, std::string& problem) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput());
    output->mFill = std::move(fill);
    SDL_AudioSpec wanted{};
    wanted.freq = frequency;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &SdlAudioOutput::Callback;
    wanted.userdata = output.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts whatever the device wants from this format.
    output->mDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (output->mDevice == 0) {
        problem = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    output->mDriver = driver != nullptr ? driver : "";
    // SDL opens a device paused; the callback starts running only after this call.
    SDL_PauseAudioDevice(output->mDevice, 0);
    return output;
}

SdlAudioOutput::~SdlAudioOutput() {
    SDL_CloseAudioDevice(mDevice);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Callback(void* user, unsigned char* stream, int length) {
    auto* self = static_cast<SdlAudioOutput*>(user);
    // SDL gives the length in bytes: 1024 stereo frames are 8192 bytes, so 2048 floats.
    std::span<float> out(reinterpret_cast<float*>(stream), static_cast<size_t>(length) / sizeof(float));
    self->mFill(out);
}

} // namespace skiff::engine
