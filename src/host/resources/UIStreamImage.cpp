// Streamed, packaged and native-bundle pictures into a raw image.
#include "host/resources/UIStreamImage.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Texture.h"
#include "engine/io/Log.h"
#include "engine/io/Paths.h"
#include "engine/io/StreamingAssets.h"
#include "engine/loop/WebRequestAwait.h"
#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/RawImage.h"
#include "host/core/HostLog.h"

#include <filesystem>

namespace skiff::host {

namespace {

// The arguments are taken by value so the coroutine keeps its own copies while the request is
// pending; the caller's url may be gone by then.
engine::Routine Download(engine::Ref<UIStreamImage> owner, std::string url,
                         std::function<void(std::optional<std::vector<uint8_t>>)> show) {
    engine::WebRequest request = engine::WebRequest::Get(url);
    co_await request;
    // The component may have been destroyed during the wait; then nothing is logged or shown.
    if (!owner) co_return;
    if (request.Failed()) {
        engine::Log::Warning("Failed to Load Texture: " + url + "\n" + request.Error());
        // Passing no bytes makes SetTexture switch the object off.
        show(std::nullopt);
        co_return;
    }
    auto bytes = request.Bytes();
    show(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace

void UIStreamImage::Start() {
    // A path such as "pics/a.png" is read from the streaming assets; an empty one loads nothing
    // and leaves the object as it was.
    if (path.find("://") != std::string::npos)
        LoadURL(path);
    else if (!path.empty())
        LoadStream(path);
}

engine::RawImage* UIStreamImage::Image() {
    // Looked up on first use and again whenever the reference is empty; callers check the result
    // for null, as the object may have no raw image.
    if (!mImage) mImage = GetComponent<engine::RawImage>();
    return mImage.Get();
}

void UIStreamImage::LoadURL(const std::string& url) {
    engine::Ref<UIStreamImage> self(this);
    // The callback holds a checked reference instead of a bare this, since it runs only after the
    // download ends.
    StartRoutine(Download(self, url, [self, url](std::optional<std::vector<uint8_t>> bytes) {
        if (self) self->SetTexture(bytes, url);
    }));
}

void UIStreamImage::LoadStream(const std::string& relativePath) {
    engine::StreamingAssets reader;
    auto bytes = reader.Read(relativePath);
    if (!bytes) {
        engine::Log::Warning("Failed to Load Texture: " + relativePath + "\n" + bytes.ErrorText());
        SetTexture(std::nullopt, relativePath);
        return;
    }
    SetTexture(std::move(bytes).Value(), relativePath);
}

StreamImageLinks& UIStreamImage::Links() {
    // Class-wide: one bridge serves every image; the host context empties it when a run ends.
    static StreamImageLinks links;
    return links;
}

void UIStreamImage::LoadStreamAsset(const std::string& relativePath) {
    const StreamImageLinks& links = Links();
    if (!links.loadNativeAsset) return;
    std::optional<engine::Bytes> bytes =
        links.loadNativeAsset(engine::Paths::StreamingAssetsPath() + "/" + relativePath);
    if (!bytes) return;
    auto bundle = engine::AssetBundle::OpenMemory(std::move(*bytes), relativePath);
    if (!bundle) return;
    // The asset is looked up by file name without folder or last extension: "pics/banner.u3d" asks
    // for "banner".
    const std::string assetName = std::filesystem::path(relativePath).stem().string();
    LogInfo(" Texture assetname: ================ " + assetName);
    std::shared_ptr<engine::Texture> texture = (*bundle)->LoadAsset<engine::Texture>(assetName);
    SetRawImage(texture);
    // The texture stays alive after the bundle is closed; only the bundle's hold on it goes.
    (*bundle)->Unload(false);
}

void UIStreamImage::SetRawImage(std::shared_ptr<engine::Texture> texture) {
    if (engine::RawImage* image = Image()) image->SetTexture(std::move(texture));
    if (!GetScreenObject().ActiveSelf()) GetScreenObject().SetActive(true);
}

void UIStreamImage::SetTexture(const std::optional<std::vector<uint8_t>>& bytes, const std::string& origin) {
    if (!bytes) {
        GetScreenObject().SetActive(false);
        return;
    }
    // The 2 by 2 size is only a placeholder: LoadImage sets the real one, so width and height are
    // read after decoding.
    auto texture = std::make_shared<engine::Texture>(2, 2);
    if (auto decoded = texture->LoadImage(*bytes); !decoded) {
        engine::Log::Warning("Failed to Load Texture: " + origin + "\n" + decoded.ErrorText());
        GetScreenObject().SetActive(false);
        return;
    }
    engine::RawImage* image = Image();
    if (image != nullptr) {
        // Read before the move below, which leaves texture null.
        const int width = texture->Width(), height = texture->Height();
        image->SetTexture(std::move(texture));
        if (engine::RectTransform* rect = GetScreenObject().GetRectTransform()) {
            // Axis 0 is horizontal and 1 vertical, so a 640 by 360 picture makes the rectangle 640
            // wide and 360 high.
            rect->SetSizeWithCurrentAnchors(0, static_cast<float>(width));
            rect->SetSizeWithCurrentAnchors(1, static_cast<float>(height));
        }
    }
    // An earlier failed load may have switched the object off, so a good one switches it back on.
    if (!GetScreenObject().ActiveSelf()) GetScreenObject().SetActive(true);
}

} // namespace skiff::host
