// Images and raw images over real textures and sprites, graphic materials, text fonts from font assets,
// and asset references in templates.
#include "engine/ui/Image.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/io/Log.h"
#include "engine/object/RectTransform.h"
#include "engine/object/Template.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DefaultFont.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/FontFaceCache.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <map>

namespace skiff::engine {
namespace {

// Holds a world with a root canvas and a 256 x 128 texture. The texture coordinates expected in
// the tests come from dividing a sprite's pixels by those two sizes.
class ImageTest : public ::testing::Test {
protected:
    ImageTest() {
        root = &world.CreateObject("UIRoot", nullptr, TransformKind::Rect);
        root->AddComponent<Canvas>();
    }

    // Adds a graphic of the given type below the canvas. The pivot is left at the centre, so a
    // size of {200, 200} spans -100 to 100 on both axes, unlike the corner-based boxes of the
    // graphic tests.
    template <typename G>
    G& Add(const std::string& name, Vector2 size) {
        ScreenObject& object = world.CreateObject(name, root, TransformKind::Rect);
        object.GetRectTransform()->SetSizeDelta(size);
        return object.AddComponent<G>();
    }

    // Makes a sprite from a rectangle in texture pixels, counted from the lower-left corner. The
    // border is in pixels as well and empty unless given, which leaves nothing to slice.
    static std::shared_ptr<Sprite> MakeSprite(std::shared_ptr<Texture> texture, Rect rect, float pixelsPerUnit = 100,
                                              Vector4 border = {}) {
        SpriteShape shape;
        shape.rect = rect;
        shape.pixelsPerUnit = pixelsPerUnit;
        shape.border = border;
        auto sprite = Sprite::Create(std::move(texture), shape, "sprite");
        EXPECT_TRUE(sprite.Ok()) << sprite.ErrorText();
        return sprite.Value();
    }

    testing::Harness harness;
    World& world = harness.GetWorld();
    ScreenObject* root = nullptr;
    std::shared_ptr<Texture> atlas = std::make_shared<Texture>(256, 128, "atlas");
};

// Compares one vertex's position and texture coordinate, with a small tolerance for float
// arithmetic.
void ExpectVertex(const Mesh& mesh, size_t i, Vector2 position, Vector2 uv) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    // Stops before the reads below could run past the end. This leaves just the helper; the
    // calling test goes on, so a test that needs a certain vertex count asserts it itself.
    ASSERT_LT(i, mesh.vertices.size());
    EXPECT_NEAR(mesh.vertices[i].x, position.x, 1e-4f);
    EXPECT_NEAR(mesh.vertices[i].y, position.y, 1e-4f);
    EXPECT_NEAR(mesh.uv0[i].x, uv.x, 1e-5f);
    EXPECT_NEAR(mesh.uv0[i].y, uv.y, 1e-5f);
}

TEST_F(ImageTest, SimpleImageMapsTheSpritesRectangleAndSizesToItsPixels) {
    Image& image = Add<Image>("Icon", {200, 200});
    image.SetSprite(MakeSprite(atlas, {64, 32, 64, 32}));
    harness.RunFrames(1);

    const Mesh& mesh = image.GetMesh();
    ASSERT_EQ(mesh.vertices.size(), 4u);
    // The sprite covers x 64 to 128 of 256 and y 32 to 64 of 128, so u and v both run from 0.25 to
    // 0.5. Vertex 0 is the top-left corner: lowest u, highest v.
    ExpectVertex(mesh, 0, {-100, 100}, {0.25f, 0.5f});
    ExpectVertex(mesh, 2, {100, -100}, {0.5f, 0.25f});
    EXPECT_EQ(image.MainTexture(), atlas.get());

    // Keeping the 2:1 aspect in a square: full width, half height, centred by the pivot.
    image.SetPreserveAspect(true);
    harness.RunFrames(1);
    // The 64 x 32 sprite fills the width of 200, which leaves a height of 100, so y runs from 50
    // to -50. The texture coordinates stay as they were: the quad shrinks and the sprite is not
    // cropped.
    ExpectVertex(image.GetMesh(), 0, {-100, 50}, {0.25f, 0.5f});
    ExpectVertex(image.GetMesh(), 2, {100, -50}, {0.5f, 0.25f});

    image.SetNativeSize();
    // At 100 pixels per unit one pixel is one design unit, so the size equals the sprite's 64 x 32
    // pixels and replaces the 200 x 200 set at first.
    EXPECT_EQ(image.RectTransformOf()->SizeDelta(), (Vector2{64, 32}));
    // Twice the pixels per unit: half the design size.
    image.SetSprite(MakeSprite(atlas, {64, 32, 64, 32}, 200));
    image.SetNativeSize();
    EXPECT_EQ(image.RectTransformOf()->SizeDelta(), (Vector2{32, 16}));

    // Once its bundle destroys the sprite, the image shows none.
    image.GetSprite()->Destroy();
    EXPECT_EQ(image.GetSprite(), nullptr);
    EXPECT_EQ(image.MainTexture(), nullptr);
}

TEST_F(ImageTest, SlicedImageKeepsItsBordersAndShrinksThemInASmallRectangle) {
    auto texture = std::make_shared<Texture>(64, 64, "panel");
    Image& panel = Add<Image>("Panel", {100, 50});
    // The border of 8 pixels on each side of a 64-pixel texture ends at 8 / 64 = 0.125 and 1 -
    // 0.125 = 0.875 in texture coordinates.
    panel.SetSprite(MakeSprite(texture, {0, 0, 64, 64}, 100, {8, 8, 8, 8}));
    panel.SetType(Image::Type::Sliced);
    harness.RunFrames(1);

    const Mesh& mesh = panel.GetMesh();
    // Three columns by three rows make nine quads of four vertices, 36 in all.
    ASSERT_EQ(mesh.vertices.size(), 36u);
    // Quads run row by row from the bottom; each is top-left, top-right, bottom-right, bottom-left.
    ExpectVertex(mesh, 3, {-50, -25}, {0, 0});
    // The border keeps its 8 units whatever the panel's size: the lower-left quad runs from (-50,
    // -25) to (-50 + 8, -25 + 8) = (-42, -17).
    ExpectVertex(mesh, 1, {-42, -17}, {0.125f, 0.125f});
    // The centre is quad 4 in row order, so its vertices start at 4 * 4 = 16; the top-right corner
    // is quad 8 and starts at 32.
    ExpectVertex(mesh, 16 + 3, {-42, -17}, {0.125f, 0.125f}); // the centre quad
    ExpectVertex(mesh, 16 + 1, {42, 17}, {0.875f, 0.875f});
    ExpectVertex(mesh, 32 + 1, {50, 25}, {1, 1});

    panel.SetFillCenter(false);
    // Just the width is too small for its borders. The height of 40 holds 8 + 8, so the bottom
    // border still ends at -20 + 8 = -12, while the left one ends at -5 + 5 = 0.
    panel.RectTransformOf()->SetSizeDelta({10, 40});
    harness.RunFrames(1);
    // Without the centre quad eight remain, 8 * 4 = 32 vertices.
    ASSERT_EQ(panel.GetMesh().vertices.size(), 32u);
    // 16 units of border in a 10-unit width: each side gets 5.
    ExpectVertex(panel.GetMesh(), 1, {0, -12}, {0.125f, 0.125f});
}

TEST_F(ImageTest, FilledImageCutsAlongItsAxisFromItsOrigin) {
    Image& bar = Add<Image>("Bar", {100, 20});
    bar.SetSprite(Sprite::CreateWhole(atlas));
    bar.SetType(Image::Type::Filled);
    // One fill setting with the part of the 100 x 20 bar, and of the texture, that must remain
    // visible.
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
        Rect area, uv; // expected quad, empty area for no quad
    };
    // Origin 0 is the left or bottom end and 1 the opposite one. A quarter from the right keeps x
    // from 50 - 25 = 25 and u from 0.75, so the image is cut and not squeezed. An amount of 0
    // leaves no quad, and 7 is clamped to 1, the full bar.
    const Case cases[] = {
        {Image::FillMethod::Horizontal, 0, 0.25f, {-50, -10, 25, 20}, {0, 0, 0.25f, 1}},
        {Image::FillMethod::Horizontal, 1, 0.25f, {25, -10, 25, 20}, {0.75f, 0, 0.25f, 1}},
        {Image::FillMethod::Vertical, 0, 0.5f, {-50, -10, 100, 10}, {0, 0, 1, 0.5f}},
        {Image::FillMethod::Vertical, 1, 0.5f, {-50, 0, 100, 10}, {0, 0.5f, 1, 0.5f}},
        {Image::FillMethod::Horizontal, 0, 0, {}, {}},
        {Image::FillMethod::Horizontal, 0, 7, {-50, -10, 100, 20}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.method)) + "/" + std::to_string(c.origin) + "/" +
                     std::to_string(c.amount));
        // The same bar serves for each case, so method, origin and amount are all set anew and
        // nothing carries over from the case before.
        bar.SetFillMethod(c.method);
        bar.SetFillOrigin(c.origin);
        bar.SetFillAmount(c.amount);
        harness.RunFrames(1);
        // Nothing to draw means no vertices at all, not a quad of zero width, so there are no
        // corners left to compare.
        if (c.area.width == 0) {
            EXPECT_TRUE(bar.GetMesh().vertices.empty());
            continue;
        }
        // Vertex 3 is the lower-left corner and vertex 1 the upper-right, which together fix both
        // rectangles.
        ExpectVertex(bar.GetMesh(), 3, c.area.Min(), c.uv.Min());
        ExpectVertex(bar.GetMesh(), 1, c.area.Max(), c.uv.Max());
    }
}

TEST_F(ImageTest, RawImageShowsItsUvWindowAndSizesToThePixelsItCovers) {
    RawImage& picture = Add<RawImage>("Picture", {100, 100});
    picture.SetTexture(atlas);
    picture.SetUvRect({0.5f, 0, 0.5f, 1});
    harness.RunFrames(1);
    // The window starts at u = 0.5, is 0.5 wide and covers the full height, so the right half of
    // the texture fills the whole rectangle.
    ExpectVertex(picture.GetMesh(), 0, {-50, 50}, {0.5f, 1});
    ExpectVertex(picture.GetMesh(), 2, {50, -50}, {1, 0});
    EXPECT_EQ(picture.MainTexture(), atlas.get());
    picture.SetNativeSize();
    // Half of 256 pixels is 128, and the full height is 128 as well.
    EXPECT_EQ(picture.RectTransformOf()->SizeDelta(), (Vector2{128, 128}));
}

TEST_F(ImageTest, GraphicsDrawWithTheDefaultMaterialUntilGivenALiveOneOfTheirOwn) {
    Image& image = Add<Image>("Image", {10, 10});
    // With no material set the image still hands out a shared default, so callers get a usable
    // one; HasOwnMaterial tells the two cases apart.
    EXPECT_EQ(image.GetMaterial()->ShaderName(), "UI/Default");
    EXPECT_FALSE(image.HasOwnMaterial());
    harness.RunFrames(1);
    auto outline = std::make_shared<Material>("Custom/OutlineEx");
    image.SetMaterial(outline);
    EXPECT_TRUE(image.MaterialDirty());
    EXPECT_EQ(image.GetMaterial(), outline);
    // The test and the image both still point to the material, so the fallback depends on its
    // being destroyed and not on the pointer being empty.
    outline->Destroy();
    EXPECT_EQ(image.GetMaterial(), Graphic::DefaultMaterial());
}

TEST_F(ImageTest, TextUsesTheFaceOfItsFontAssetAndFallsBackToTheDefault) {
    auto loaded = Font::Load(std::vector<uint8_t>(DefaultFontBytes().begin(), DefaultFontBytes().end()), "body");
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorText();
    std::shared_ptr<Font> font = std::move(loaded).Value();
    // The cache is shared by the whole process and may already hold faces, so the test compares
    // against this count and not against zero.
    const size_t facesBefore = FontFaceCache::Count();

    Text& text = Add<Text>("Label", {300, 50});
    text.SetText("abc");
    text.SetFont(font);
    harness.RunFrames(1);
    EXPECT_NE(&text.GetFontFace(), &FontFace::Default());
    // Asking the cache again for the same font must give the very same face, not a second one
    // built from the same bytes.
    EXPECT_EQ(&text.GetFontFace(), FontFaceCache::FaceFor(font)) << "one face per font";
    EXPECT_EQ(text.GetMesh().vertices.size(), 12u);
    EXPECT_EQ(FontFaceCache::Count(), facesBefore + 1);

    // Bytes that make no face: a warning, and the default font.
    LogCapture log;
    // Built directly from bytes and not through Font::Load, so the bad data is first met when the
    // text asks for a face.
    auto broken = std::make_shared<Font>(std::vector<uint8_t>{1, 2, 3}, "Broken", "Regular", "broken");
    text.SetFont(broken);
    EXPECT_EQ(&text.GetFontFace(), &FontFace::Default());
    // Asked twice on purpose: the second request must fall back as well, but without a second
    // warning.
    EXPECT_EQ(&text.GetFontFace(), &FontFace::Default());
    EXPECT_EQ(log.Count("font 'broken' cannot be used for text"), 1u);

    // The face goes once nobody holds its font.
    text.SetFont(nullptr);
    font.reset();
    broken.reset();
    EXPECT_EQ(FontFaceCache::Count(), facesBefore);
}

TEST_F(ImageTest, TemplateAssetReferencesShareTheAssetsTheyName) {
    std::map<std::string, std::shared_ptr<Object>> assets = {
        {"icon", MakeSprite(atlas, {0, 0, 32, 32})},
        {"photo", atlas},
        {"glow", std::make_shared<Material>("Custom/Glow")},
    };
    // Lives on the stack with no shared owner, unlike the assets in the map.
    Texture unshared(4, 4, "unshared");
    // Stands in for an asset loader: finds an object by the name in the reference, or gives null
    // for an unknown name. It returns a plain pointer, so a component that wants to keep the asset
    // has to get shared ownership from the object itself.
    AssetResolver resolver = [&](const nlohmann::json& reference, const FieldInfo&) -> Object* {
        const std::string name = reference["asset"].get<std::string>();
        if (name == "unshared") return &unshared;
        auto found = assets.find(name);
        return found != assets.end() ? found->second.get() : nullptr;
    };
    auto parsed = Template::Parse("Card", R"({"name": "Card", "components": [{"type": "RectTransform"}], "children": [
        {"name": "Icon", "components": [{"type": "RectTransform"},
            {"type": "Image", "sprite": {"asset": "icon"}, "material": {"asset": "glow"}, "color": [1, 1, 1, 0.5],
             "raycastTarget": false, "imageType": 3, "fillAmount": 0.5}]},
        {"name": "Photo", "components": [{"type": "RectTransform"},
            {"type": "RawImage", "texture": {"asset": "photo"}, "uvRect": [0, 0, 0.5, 0.5]}]}]})");
    ASSERT_TRUE(parsed.Ok()) << parsed.ErrorText();
    ScreenObject* card = Instantiate(world, *parsed.Value(), root, resolver);
    ASSERT_NE(card, nullptr);
    Image* icon = card->FindChild("Icon")->GetComponent<Image>();
    RawImage* photo = card->FindChild("Photo")->GetComponent<RawImage>();
    EXPECT_EQ(icon->GetSprite(), assets["icon"]);
    EXPECT_EQ(icon->GetMaterial(), assets["glow"]);
    EXPECT_FALSE(icon->RaycastTarget());
    // The template gives the image type as a number, and 3 is Filled.
    EXPECT_EQ(icon->GetType(), Image::Type::Filled);
    EXPECT_EQ(photo->GetTexture(), atlas);
    EXPECT_EQ(photo->UvRect(), (Rect{0, 0, 0.5f, 0.5f}));

    // The components keep their assets alive when the loader lets go.
    std::weak_ptr<Object> sprite = assets["icon"];
    assets.clear();
    EXPECT_FALSE(sprite.expired());
    // No resolver is passed: the clone takes its assets from the live card and shares the same
    // sprite.
    ScreenObject* copy = Instantiate(world, *card, root);
    EXPECT_EQ(copy->FindChild("Icon")->GetComponent<Image>()->GetSprite(), sprite.lock());

    // An asset nobody shares cannot be kept, so the template is refused.
    LogCapture log;
    auto refused = Template::Parse("Bad", R"({"name": "Bad", "components": [{"type": "RectTransform"},
        {"type": "RawImage", "texture": {"asset": "unshared"}}]})");
    // Parsing succeeds because asset references are resolved later, during Instantiate, and that
    // is where the refusal shows.
    ASSERT_TRUE(refused.Ok());
    EXPECT_EQ(Instantiate(world, *refused.Value(), root, resolver), nullptr);
    EXPECT_TRUE(log.Contains("does not accept that value"));
}

} // namespace
} // namespace skiff::engine
