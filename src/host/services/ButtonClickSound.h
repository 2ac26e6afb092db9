#pragma once
// What the audio manager offers the input listeners: the button click sound. The listeners find it
// through the facade's registry under the audio manager's name, so a run without an audio manager simply
// plays nothing.

#include <string>
#include <string_view>

namespace skiff::host {

class ButtonClickSound {
public:
    static constexpr std::string_view MANAGER_NAME = "AudioGameMgr";

    virtual ~ButtonClickSound() = default;
    // Plays the click sound at the asset path, or the default click sound for an empty path.
    virtual void PlayButClickSound(const std::string& path) = 0;

    // The registered audio manager's click sound, or nullptr when there is none.
    static ButtonClickSound* Find();
};

} // namespace skiff::host
