// Font validation through FreeType: the face is opened once to prove the bytes and read the names.
#include "engine/assets/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace skiff::engine {

namespace {

struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryHandle = std::unique_ptr<FT_LibraryRec_, LibraryCloser>;
using FaceHandle = std::unique_ptr<FT_FaceRec_, FaceCloser>;

} // namespace

Result<std::shared_ptr<Font>> Font::Load(std::vector<uint8_t> bytes, std::string name) {
    auto fail = [&](const std::string& what) { return MakeError("font '" + name + "': " + what); };
    if (bytes.empty()) return fail("no bytes");
    if (bytes.size() > MAX_BYTES) return fail(std::to_string(bytes.size()) + " bytes, more than the limit");

    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) return fail("FreeType could not start");
    // Declared before the face handle, so on every return the face closes first. FT_Done_FreeType
    // also destroys the faces still open, and closing one afterwards would touch freed memory.
    LibraryHandle library(rawLibrary);
    FT_Face rawFace = nullptr;
    // FreeType reads from this buffer without copying it, so `bytes` must stay put while the face
    // is open. Index 0 picks the first face of a collection.
    FT_Error error = FT_New_Memory_Face(library.get(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &rawFace);
    if (error != 0) {
        // Null when FreeType was built without error strings; the number is reported then.
        const char* text = FT_Error_String(error);
        return fail(std::string("not a font FreeType can read (") +
                    (text != nullptr ? text : "error " + std::to_string(error)) + ")");
    }
    FaceHandle face(rawFace);
    if (face->num_glyphs <= 0) return fail("the font has no glyphs");
    // The names belong to the face and may be null, so they are copied before it closes.
    std::string family = face->family_name != nullptr ? face->family_name : "";
    std::string style = face->style_name != nullptr ? face->style_name : "";
    // Closed before `bytes` moves into the Font.
    face.reset();
    return std::make_shared<Font>(std::move(bytes), std::move(family), std::move(style), std::move(name));
}

} // namespace skiff::engine
