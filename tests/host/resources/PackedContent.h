#pragma once
// The content the resource tests run on: a small content tree written by the test, packed once per
// program with the real pack tool, and copied into a fresh resource directory for each test.
//
// Bundles (configuration UI|1, UI/Icons|3, Audio|2, Views|2, Fonts|3, Lua64|1, Shaders|1, Video|1,
// Config|1):
//   ui.u3dres              UI/Main/bg.png (8x4), UI/Main/photo.jpg (16x8)
//   ui_icons.u3dres        UI/Icons/h1.png (2x2)
//   ui_icons_hero.u3dres   UI/Icons/Hero/h1.png (4x4)
//   audio_sound_ui_1001.u3dres   Audio/Sound/ui_1001.wav
//   video.u3dres, shaders.u3dres, config.u3dres (Config/readme.txt "hello bundle"), lua64.u3dres
//   views_panel.u3dres     Views/Panel.prefab, referring to UI/Icons/Hero/h1.png, bg in ui.u3dres and
//                          Fonts/Text/Main.ttf, so it depends on fonts_text, ui and ui_icons_hero
//   fonts_text.u3dres      per language: fonts_texten.u3dres (DejaVu Sans, lang.txt "en") and
//                          fonts_textzh.u3dres (DejaVu Serif, lang.txt "zh")

#include "support/RunContext.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"

#include "engine/assets/Font.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/object/Component.h"
#include "engine/object/ComponentRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace skiff::host::testing {

// The folder holding the packed bundles (made on first use).
const std::filesystem::path& PackedBundles();

// The component Views/Panel.prefab carries: asset references of three types.
class IconView : public engine::Component {
    SKIFF_COMPONENT(IconView)
public:
    engine::Ref<engine::Sprite> icon;
    engine::Ref<engine::Texture> background;
    engine::Ref<engine::Font> font;

    static void Register(engine::ComponentRegistry& registry) {
        registry.Register<IconView>({engine::Field("icon", &IconView::icon),
                                     engine::Field("background", &IconView::background),
                                     engine::Field("font", &IconView::font)});
    }
};

// Each test gets its own data folder whose cache folder holds a copy of the packed bundles; the
// class-wide state it changes ends with its run context.
class PackedContentTest : public ::testing::Test {
protected:
    void SetUp() override;

    std::string CacheDir() const { return (mRoot / "data" / "cache").string() + "/"; }

    // What a case changes of the class-wide state ends with it, even when its launch fails.
    skiff::test::RunContext mContext;
    skiff::test::ScratchFolder mRoot;
};

} // namespace skiff::host::testing
