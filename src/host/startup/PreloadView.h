#pragma once
// The preload screen: shows the boot's status label, its progress as a percentage and a slider.

#include "engine/object/Transform.h"
#include "host/ui/BaseView.h"

#include <string>

namespace skiff::engine {
class RawImage;
class Slider;
class Text;
} // namespace skiff::engine

namespace skiff::host {

class PreloadView : public BaseView {
    SKIFF_COMPONENT(PreloadView)
public:
    engine::Ref<engine::Text> mText;
    engine::Ref<engine::Slider> mSlider;
    engine::Ref<engine::RawImage> mTexture;
    engine::Ref<engine::Transform> czi; // sic: the template's field name

    // Shows (true) or hides (false) the slider and the animated handle.
    void Loading(bool flag);
    // Shows a streamed picture in the child "RawImage".
    void SetPathTexture(const std::string& path);

    // The label text for a progress record: the label, then "... " and a whole percentage when the
    // progress is 0 or more.
    static std::string FormatLabel(const std::string& label, float progress);

protected:
    void Start() override;
    void CommitData() override;
};

} // namespace skiff::host
