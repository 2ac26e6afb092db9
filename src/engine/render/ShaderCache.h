#pragma once
// ShaderCache: the GL programs of the shaders materials name, built on first use. A name that no loaded
// shader has, or a shader that does not compile or link, draws with the built-in UI shader; the problem
// is logged once (with the shader's name and, for a compile error, its line).

#include "engine/base/Result.h"
#include "engine/render/ShaderProgram.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace skiff::engine {

class Shader;

class ShaderCache {
public:
    ShaderCache() = default;

    // Builds the built-in program; an error means GL itself is unusable.
    [[nodiscard]] Result<void> Initialize();

    // The program to draw a material of this shader name with (the built-in one for the default name,
    // a missing or a broken shader).
    ShaderProgram& ProgramFor(const std::string& shaderName);
    ShaderProgram& Default() { return *mDefault; }

private:
    struct Entry {
        std::weak_ptr<Shader> source;
        std::optional<ShaderProgram> program; // none: the shader is broken or missing
        uint64_t publishRevision = 0;         // when a missing name was last looked for
    };

    std::optional<ShaderProgram> mDefault;
    std::map<std::string, Entry, std::less<>> mEntries;
};

} // namespace skiff::engine
