// The preload screen's child look-up and display of progress records.
#include "host/startup/PreloadView.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "host/core/PreloadViewData.h"
#include "host/resources/UIStreamImage.h"

#include <cmath>

namespace skiff::host {

void PreloadView::Start() {
    mText = FindChild<engine::Text>("Slider/Text");
    mSlider = FindChild<engine::Slider>("Slider");
    mTexture = FindChild<engine::RawImage>("RawImage");
    engine::ScreenObject* handle = GetScreenObject().FindChild("Slider/Handle Slide Area/Anim_czi");
    czi = handle != nullptr ? &handle->GetTransform() : nullptr;
    BaseView::Start();
}

std::string PreloadView::FormatLabel(const std::string& label, float progress) {
    if (!(progress >= 0)) return label;
    // The percent sign is the device locale's; this host's locale writes it after the number.
    return label + "... " + std::to_string(std::lround(static_cast<double>(progress) * 100.0)) + "%";
}

void PreloadView::CommitData() {
    const auto* data = std::any_cast<PreloadViewData>(&mData);
    if (data == nullptr) {
        // A record of another type cannot be shown; the host never sends one.
        return;
    }
    if (mText) mText->SetText(FormatLabel(data->label, data->progress));
    if (mSlider) mSlider->SetValue(data->progress >= 0 ? data->progress : 0.0f);
}

void PreloadView::Loading(bool flag) {
    if (mSlider) mSlider->GetScreenObject().SetActive(flag);
    if (czi) czi->GetScreenObject().SetActive(flag);
}

void PreloadView::SetPathTexture(const std::string& path) {
    engine::ScreenObject* image = GetScreenObject().FindChild("RawImage");
    if (image == nullptr) return;
    UIStreamImage* stream = image->GetComponent<UIStreamImage>();
    SKIFF_LOG_RETURN_IF(stream == nullptr, engine::Log::Warning,
                        "PreloadView.SetPathTexture: the child 'RawImage' has no UIStreamImage");
    if (path.find("://") != std::string::npos)
        stream->LoadURL(path);
    else
        stream->LoadStream(path);
}

} // namespace skiff::host
