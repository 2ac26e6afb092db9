#pragma once
// UIStreamImage: shows a picture that is in no bundle, in the raw image on its object: an image file
// downloaded from a web address, one packaged in the streaming assets, or the texture of a bundle file
// the native side hands over as bytes. At start it loads `path` (downloaded when it contains "://").
// Each load makes a new texture; a load that finds nothing switches the object off.

#include "engine/object/Component.h"
#include "host/resources/StreamImageLinks.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skiff::engine {
class RawImage;
class Texture;
} // namespace skiff::engine

namespace skiff::host {

class UIStreamImage : public engine::Component {
    SKIFF_COMPONENT(UIStreamImage)
public:
    std::string path;
    engine::Ref<engine::RawImage> mImage;

    // Downloads the picture (a step sequence of this component).
    void LoadURL(const std::string& url);
    // Reads the picture from the streaming assets; a missing file switches the object off.
    void LoadStream(const std::string& relativePath);
    // Shows the texture named like the file inside the bundle file at `relativePath` of the streaming
    // assets, whose bytes the SDK bridge gives (through the links); bytes that are not a bundle, or none,
    // change nothing.
    void LoadStreamAsset(const std::string& relativePath);
    // Shows the texture (its size is kept) and switches the object on.
    void SetRawImage(std::shared_ptr<engine::Texture> texture);

    // The link to the SDK bridge, filled in by the start-up chain.
    static StreamImageLinks& Links();

protected:
    void Start() override;

private:
    engine::RawImage* Image();
    // Decodes the bytes into a new texture sized to the picture; none (or bytes that do not decode)
    // switches the object off.
    void SetTexture(const std::optional<std::vector<uint8_t>>& bytes, const std::string& origin);
};

} // namespace skiff::host
