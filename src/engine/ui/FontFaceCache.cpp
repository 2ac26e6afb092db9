// One font face per font asset, dropped once nobody holds the asset.
#include "engine/ui/FontFaceCache.h"

#include "engine/assets/Font.h"
#include "engine/io/Log.h"
#include "engine/ui/FontFace.h"

#include <cstdint>
#include <unordered_map>

namespace skiff::engine {

namespace {

struct Entry {
    std::weak_ptr<Font> font;
    std::unique_ptr<FontFace> face; // null for a font that did not make a face
};

// Class-wide by nature: a face belongs to its asset, whichever app shows it.
std::unordered_map<uint64_t, Entry>& Entries() {
    static std::unordered_map<uint64_t, Entry> entries;
    return entries;
}

void DropExpired() {
    std::erase_if(Entries(), [](const auto& item) { return item.second.font.expired(); });
}

} // namespace

FontFace* FontFaceCache::FaceFor(const std::shared_ptr<Font>& font) {
    if (font == nullptr || !font->IsAlive()) return nullptr;
    auto& entries = Entries();
    auto found = entries.find(font->InstanceId());
    if (found != entries.end() && !found->second.font.expired()) return found->second.face.get();
    // A new font: faces of fonts nobody holds any more go first, so the cache stays as small as the set
    // of fonts in use.
    DropExpired();
    Entry entry{font, nullptr};
    auto face = FontFace::FromBytes(font->Bytes());
    if (face.Ok()) {
        entry.face = std::move(face).Value();
    } else {
        Log::Warning("font '" + font->Name() + "' cannot be used for text (" + face.ErrorText() +
                     "); the default font is shown");
    }
    FontFace* result = entry.face.get();
    entries.insert_or_assign(font->InstanceId(), std::move(entry));
    return result;
}

size_t FontFaceCache::Count() {
    DropExpired();
    return Entries().size();
}

} // namespace skiff::engine
