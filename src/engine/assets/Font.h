#pragma once
// Font: the bytes of a TrueType or OpenType font, checked with FreeType when loaded, and its family name.
// The text generator builds its own FreeType faces from Bytes().

#include "engine/assets/Asset.h"
#include "engine/base/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace skiff::engine {

class Font : public Asset {
public:
    static constexpr std::string_view TYPE_NAME = "font";
    static constexpr size_t MAX_BYTES = 64u * 1024 * 1024;

    // Refuses bytes FreeType cannot open as a face (or more than MAX_BYTES).
    [[nodiscard]] static Result<std::shared_ptr<Font>> Load(std::vector<uint8_t> bytes, std::string name = {});

    Font(std::vector<uint8_t> bytes, std::string familyName, std::string styleName, std::string name)
        : Asset(std::move(name)), mBytes(std::move(bytes)), mFamilyName(std::move(familyName)),
          mStyleName(std::move(styleName)) {}

    std::string_view TypeName() const override { return TYPE_NAME; }
    std::span<const uint8_t> Bytes() const { return mBytes; }
    const std::string& FamilyName() const { return mFamilyName; }
    const std::string& StyleName() const { return mStyleName; }

protected:
    void ReleasePayload() override { std::vector<uint8_t>().swap(mBytes); }

private:
    std::vector<uint8_t> mBytes;
    std::string mFamilyName;
    std::string mStyleName;
};

} // namespace skiff::engine
