// The language components' one look-up at creation.
#include "host/services/LangUIComponents.h"

#include "engine/io/Log.h"
#include "engine/lua/ScriptCall.h"
#include "host/core/MgrUtil.h"
#include "host/resources/AssetGameMgr.h"
#include "host/services/LangGameMgr.h"
#include "host/services/Util.h"

namespace skiff::host {

namespace {

// Each component here does its work in Awake: it finds the UI element on its own object, keeps a
// reference to it, and fills it once for the current language. Text comes from a script call with
// module and index, pictures from the asset manager through LoadLanguageVariant. CurrentLanguage
// supplies the code for the picture names, so the language must be chosen before such an object is
// created. An object without the matching UI element is left as it is.
std::string CurrentLanguage() {
    LangGameMgr* lang = MgrUtil::GetLangGameMgr();
    return lang != nullptr ? lang->Current() : std::string();
}

// The picture of the current language, else the common one; nullptr when neither loads.
template <typename Asset, typename LoadFunction>
std::shared_ptr<Asset> LoadLanguageVariant(const std::string& stem, LoadFunction load) {
    // With stem "ModImage/shop/title" and language "KR" this tries "ModImage/shop/title_KR.png",
    // then "ModImage/shop/title.png". Without a language manager the code is empty, so the first
    // try is "title_.png".
    AssetGameMgr* assets = MgrUtil::GetAssetGameMgr();
    if (assets == nullptr) return nullptr;
    // sic: the file name the content uses
    if (auto variant = load(*assets, stem + "_" + CurrentLanguage() + ".png")) return variant;
    return load(*assets, stem + ".png"); // sic: the file name the content uses
}

} // namespace

std::vector<engine::FieldInfo> LangUIText::Fields() {
    return {engine::Field("langtext", &LangUIText::langtext), engine::Field("module", &LangUIText::module),
            engine::Field("index", &LangUIText::index)};
}

void LangUIText::Awake() {
    engine::Text* text = GetScreenObject().GetComponent<engine::Text>();
    // Assigned before the null check, so a reference set earlier is replaced even when the object
    // has no text element.
    langtext = engine::Ref<engine::Text>(text);
    // An empty module means there is nothing to look up, and the script is not called.
    if (text == nullptr || module.empty()) return;
    try {
        std::optional<std::string> translated = Util::InvokeLuaFunction<std::string>(langMETHOD_NAME, module, index);
        // A call that yields no value leaves the authored text in place, just as an exception
        // does.
        if (translated) text->SetText(*translated);
    } catch (const std::exception& error) {
        // No error reaches the creator of the object: the authored text stays.
        engine::Log::Error("LangUIText '" + GetScreenObject().Name() + "': " + error.what());
    }
}

std::vector<engine::FieldInfo> LangUIImage::Fields() {
    return {engine::Field("module", &LangUIImage::module), engine::Field("sprite", &LangUIImage::sprite),
            engine::Field("langImage", &LangUIImage::langImage)};
}

void LangUIImage::Awake() {
    engine::Image* image = GetScreenObject().GetComponent<engine::Image>();
    langImage = engine::Ref<engine::Image>(image);
    if (image == nullptr) return;
    auto picture = LoadLanguageVariant<engine::Sprite>(
        "ModImage/" + module + "/" + sprite, // sic: a fixed name
        [](AssetGameMgr& assets, const std::string& path) { return assets.LoadSprite(path); });
    // picture is nullptr when neither file loads, and it then takes the place of the authored
    // sprite.
    image->SetSprite(picture);
    // The size is taken from the sprite, so this has to come after SetSprite.
    image->SetNativeSize();
}

std::vector<engine::FieldInfo> LangUITexture::Fields() {
    return {engine::Field("folder", &LangUITexture::folder), engine::Field("name", &LangUITexture::name),
            engine::Field("langImage", &LangUITexture::langImage)};
}

void LangUITexture::Awake() {
    engine::RawImage* image = GetScreenObject().GetComponent<engine::RawImage>();
    langImage = engine::Ref<engine::RawImage>(image);
    if (image == nullptr) return;
    auto picture = LoadLanguageVariant<engine::Texture>(
        "RawImage/" + folder + "/" + name, // sic: a fixed name
        [](AssetGameMgr& assets, const std::string& path) { return assets.LoadTexture(path); });
    // As with LangUIImage, the result is assigned even when it is nullptr, and the native size
    // follows the texture just set.
    image->SetTexture(picture);
    image->SetNativeSize();
}

} // namespace skiff::host
