// Frame stepping of UIImageAnimation: at most one frame per rendered frame, the remainder carried over.
#include "host/animation/UIImageAnimation.h"

#include "engine/object/RectTransform.h"
#include "host/ui/ListenerSupport.h"

namespace skiff::host {

// Plays one row of a sprite sheet by sliding a RawImage's UV window across it. RebuildData turns
// the counts and rate into step sizes, RebuildRect picks the row, and RebuildTexture assigns the
// sheet and sizes the element; RebuildAll keeps that order because the later two use the steps.
// Update then moves the column through ShowFrame. The image is looked up on first use and again if
// it has gone, so the setters also work before Start.
engine::RawImage* UIImageAnimation::FindImage() {
    if (m_Image.Get() == nullptr) {
        engine::RawImage* image = GetScreenObject().GetComponent<engine::RawImage>();
        if (image == nullptr) return nullptr;
        m_Image = engine::Ref<engine::RawImage>(image);
        m_UVRect = image->UvRect();
    }
    return m_Image.Get();
}

void UIImageAnimation::RebuildData() {
    // Steps are fractions of the sheet and seconds per frame: 4 columns give 0.25, so column 2
    // starts at 0.5, and 10 frames per second give 0.1.
    m_HStep = 1.0f / static_cast<float>(m_HCount);
    m_VStep = 1.0f / static_cast<float>(m_VCount);
    m_FStep = 1.0f / static_cast<float>(m_FPS);
}

void UIImageAnimation::RebuildRect() {
    engine::RawImage* image = FindImage();
    m_Index = 0;
    m_DeltaTime = 0;
    // The direction selects the row: with 4 rows, direction 1 puts the window's lower edge at
    // 0.25.
    m_UVRect = engine::Rect{m_HStep * static_cast<float>(m_Index), m_VStep * static_cast<float>(m_Direction), m_HStep,
                            m_VStep};
    if (image != nullptr) image->SetUvRect(m_UVRect);
}

void UIImageAnimation::RebuildTexture() {
    engine::RawImage* image = FindImage();
    if (image == nullptr) return;
    image->SetTexture(m_Texture);
    if (m_Texture == nullptr) return;
    // A count below 1 would divide by zero; such a sheet keeps the element's size.
    if (m_HCount >= 1 && m_VCount >= 1) {
        // One cell sets the element's size, in whole pixels: a 512 by 256 sheet of 8 columns and 2
        // rows gives 64 by 128.
        if (engine::RectTransform* rect = GetScreenObject().GetRectTransform(); rect != nullptr)
            rect->SetSizeDelta({static_cast<float>(m_Texture->Width() / m_HCount),
                                static_cast<float>(m_Texture->Height() / m_VCount)});
    }
    m_Index = 0;
    ShowFrame(0);
}

void UIImageAnimation::RebuildAll() {
    RebuildData();
    RebuildRect();
    RebuildTexture();
}

void UIImageAnimation::ShowFrame(int index) {
    // Only the column moves; the row and window size stay as RebuildRect left them.
    m_UVRect.x = m_HStep * static_cast<float>(index);
    if (engine::RawImage* image = FindImage(); image != nullptr) image->SetUvRect(m_UVRect);
}

void UIImageAnimation::Play() {
    m_IsPlay = true;
    m_Index = 0;
}

void UIImageAnimation::SetTexture(std::shared_ptr<engine::Texture> texture) {
    m_Texture = std::move(texture);
    RebuildTexture();
}

void UIImageAnimation::SetHCount(int count) {
    m_HCount = count;
    RebuildAll();
}

void UIImageAnimation::SetVCount(int count) {
    m_VCount = count;
    RebuildAll();
}

void UIImageAnimation::SetFps(int fps) {
    m_FPS = fps;
    RebuildData();
}

void UIImageAnimation::SetDir(int direction) {
    m_Direction = direction;
    RebuildRect();
}

void UIImageAnimation::Start() { RebuildAll(); }

void UIImageAnimation::Update() {
    if (m_Texture == nullptr || m_FPS < 1 || !m_IsPlay) return;
    m_DeltaTime += FrameTime();
    if (m_DeltaTime < m_FStep) return;
    // Subtracting keeps the excess: with a step of 0.1, a total of 0.25 shows one frame and leaves
    // 0.15, so the next Update steps again.
    m_DeltaTime -= m_FStep;
    ++m_Index;
    if (m_Index < m_HCount) {
        ShowFrame(m_Index);
        return;
    }
    // Counts the passes left: 3 plays the row three times, and 0 or 1 plays it once. A negative
    // value is not counted down, so it repeats until stopped.
    if (m_Loop >= 1) --m_Loop;
    if (m_Loop != 0) {
        m_Index = 0;
        ShowFrame(0);
        return;
    }
    // Cleared before the callback, so a callback that calls Play starts a new run. The last column
    // stays on screen.
    m_IsPlay = false;
    if (onComplete) ReportScriptCall(onComplete.Call(), *this, "onComplete");
}

} // namespace skiff::host
