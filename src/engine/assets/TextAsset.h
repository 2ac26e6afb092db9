#pragma once
// TextAsset: the raw bytes of a text or binary file in a bundle (scripts, configuration, templates before
// their loader reads them), readable as bytes or as text.

#include "engine/assets/Asset.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine {

class TextAsset : public Asset {
public:
    static constexpr std::string_view TYPE_NAME = "text";

    // sourceType is the bundle type the bytes were declared as: "text", or an extra type that has no
    // loader of its own.
    TextAsset(std::string name, std::vector<uint8_t> bytes, std::string sourceType = std::string(TYPE_NAME))
        : Asset(std::move(name)), mBytes(std::move(bytes)), mSourceType(std::move(sourceType)) {}

    std::string_view TypeName() const override { return TYPE_NAME; }
    const std::string& SourceType() const { return mSourceType; }
    std::span<const uint8_t> Bytes() const { return mBytes; }
    std::string_view Text() const { return {reinterpret_cast<const char*>(mBytes.data()), mBytes.size()}; }

protected:
    void ReleasePayload() override { std::vector<uint8_t>().swap(mBytes); }

private:
    std::vector<uint8_t> mBytes;
    std::string mSourceType;
};

} // namespace skiff::engine
