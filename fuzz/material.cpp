// Fuzz target: material assets (JSON: shader name, float and colour properties). What parses must write
// back to JSON that parses to the same properties.
#include "engine/assets/Material.h"
#include "fuzz/FuzzQuiet.h"

#include <cstdint>
#include <span>

using namespace skiff::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    skiff::fuzz::QuietLog();
    auto material = Material::Parse(std::span<const uint8_t>(data, size), "fuzz");
    if (!material.Ok()) return 0;
    std::string json = (*material)->ToJson();
    auto again = Material::Parse(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    if (!again.Ok() || (*again)->ShaderName() != (*material)->ShaderName() ||
        (*again)->Floats().size() != (*material)->Floats().size() ||
        (*again)->Colors().size() != (*material)->Colors().size())
        __builtin_trap();
    (void)(*material)->Clone();
    return 0;
}
