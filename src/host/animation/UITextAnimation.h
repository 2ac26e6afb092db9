#pragma once
// UITextAnimation: reveals the last `count` characters of its object's text one by one, over and over (a
// growing ellipsis, say), one character every `time` seconds.

#include "engine/object/AnimatedComponent.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace skiff::host {

class UITextAnimation : public engine::AnimatedComponent {
    SKIFF_COMPONENT(UITextAnimation)
public:
    float time = 1;
    // Trailing characters revealed; 0, or a value outside 0..length, reveals the whole text.
    int count = 0;
    engine::Ref<engine::Text> mText;
    std::string mBackup;
    float mDeltaTime = 0;
    int mIndex = 0;

protected:
    void Start() override;
    void Update() override;

private:
    // Byte offset where each character of mBackup starts, and the text's size at the end.
    std::vector<size_t> mCharacterStarts;
};

} // namespace skiff::host
