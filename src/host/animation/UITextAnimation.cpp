// The reveal cycle of UITextAnimation, counted in characters (UTF-8 code points), not bytes.
#include "host/animation/UITextAnimation.h"

#include "engine/ui/Utf8.h"

namespace skiff::host {

void UITextAnimation::Start() {
    engine::Text* text = GetScreenObject().GetComponent<engine::Text>();
    mText = engine::Ref<engine::Text>(text);
    mBackup = text != nullptr ? text->GetText() : std::string();
    mCharacterStarts.clear();
    for (size_t position = 0; position < mBackup.size();) {
        mCharacterStarts.push_back(position);
        engine::NextCodepoint(mBackup, position);
    }
    int length = static_cast<int>(mCharacterStarts.size());
    mCharacterStarts.push_back(mBackup.size());
    if (count <= 0 || count > length) count = length;
}

void UITextAnimation::Update() {
    engine::Text* text = mText.Get();
    if (text == nullptr) return;
    mDeltaTime += FrameTime();
    if (!(mDeltaTime >= time)) return;
    mDeltaTime -= time;
    int length = static_cast<int>(mCharacterStarts.size()) - 1;
    // A script may change the count after start; one outside the text would cut past its end.
    if (count < 0 || count > length) count = length;
    mIndex = (mIndex + 1) % (count + 1);
    int shown = length - count + mIndex;
    text->SetText(mBackup.substr(0, mCharacterStarts[static_cast<size_t>(shown)]));
}

} // namespace skiff::host
