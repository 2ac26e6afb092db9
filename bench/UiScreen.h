#pragma once
// The benchmark screen of the UI figures: 500 images and 5,000 characters (100 texts of 50) across three
// overlay canvases on a 720 x 1280 screen, laid out as rows of an icon with a label beside it, the way
// list screens are built.

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/loop/App.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <memory>
#include <string>
#include <vector>

namespace skiff::bench {

struct UiScreen {
    static constexpr int IMAGES = 500;
    static constexpr int TEXTS = 100;
    static constexpr int CHARACTERS_PER_TEXT = 50;
    static constexpr int CANVASES = 3;

    std::vector<engine::Text*> texts;
    std::vector<engine::Image*> images;

    // Two labels of the same length, so a change keeps the character count.
    static std::string Label(int index, bool alternate) {
        std::string text = (alternate ? "Gold " : "Iron ") + std::to_string(index) + " - ";
        while (text.size() < CHARACTERS_PER_TEXT)
            text += alternate ? "abcdefgh "[text.size() % 9] : "stuvwxyz "[text.size() % 9];
        return text;
    }

    explicit UiScreen(engine::App& app) {
        using namespace skiff::engine;
        app.GetDevice().SetScreenSize(720, 1280);
        auto texture = std::make_shared<Texture>(64, 64, "icons");
        for (Color32& pixel : texture->MutablePixels()) pixel = Color32{200, 180, 90, 255};
        texture->Apply();
        auto sprite = Sprite::CreateWhole(texture, "icon");
        World& world = app.GetWorld();
        for (int c = 0; c < CANVASES; ++c) {
            ScreenObject& canvasObject = world.CreateObject("Canvas" + std::to_string(c), nullptr, TransformKind::Rect);
            canvasObject.AddComponent<Canvas>().SetSortingOrder(c);
            canvases.push_back(&canvasObject);
        }
        // Images in a grid of 20 columns; each text sits over a row of five icons.
        for (int i = 0; i < IMAGES; ++i) {
            ScreenObject& parent = *canvases[static_cast<size_t>(i % CANVASES)];
            ScreenObject& object = world.CreateObject("icon" + std::to_string(i), &parent, TransformKind::Rect);
            Place(object, 10.0f + static_cast<float>(i % 20) * 35, 10.0f + static_cast<float>(i / 20) * 50, 32, 32);
            Image& image = object.AddComponent<Image>();
            image.SetSprite(sprite);
            images.push_back(&image);
        }
        for (int t = 0; t < TEXTS; ++t) {
            ScreenObject& parent = *canvases[static_cast<size_t>(t % CANVASES)];
            ScreenObject& object = world.CreateObject("label" + std::to_string(t), &parent, TransformKind::Rect);
            Place(object, 10.0f + static_cast<float>(t % 4) * 175, 1260.0f - static_cast<float>(t / 4) * 48, 170, 44);
            Text& text = object.AddComponent<Text>();
            text.SetFontSize(14);
            text.SetText(Label(t, false));
            text.SetColor(Color{1, 1, 1, 1});
            texts.push_back(&text);
        }
    }

    static void Place(engine::ScreenObject& object, float x, float yFromTop, float width, float height) {
        engine::RectTransform& rect = *object.GetRectTransform();
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({0, 0});
        rect.SetPivot({0, 1});
        rect.SetAnchoredPosition({x, 1280 - yFromTop});
        rect.SetSizeDelta({width, height});
    }

    std::vector<engine::ScreenObject*> canvases;
};

} // namespace skiff::bench
