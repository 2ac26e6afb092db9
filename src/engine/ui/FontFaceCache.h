#pragma once
// Font faces made from font assets: one face (and glyph atlas) per asset, shared by every text that shows
// it, for as long as some holder keeps the asset. Main thread only, like the faces themselves.

#include <memory>

namespace skiff::engine {

class Font;
class FontFace;

class FontFaceCache {
public:
    // The face of a font asset; nullptr when the asset is null, destroyed, or its bytes do not make a
    // face (logged once per asset). The face lives while the asset is shared by someone.
    static FontFace* FaceFor(const std::shared_ptr<Font>& font);
    // Faces held now (for tests of the cache's bound).
    static size_t Count();
};

} // namespace skiff::engine
