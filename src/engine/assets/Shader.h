#pragma once
// Shader: GLSL ES 3.0 source shipped in a bundle, named by materials. One text file holds both stages:
//
//   #shader Custom/Tint      the name materials use (optional: the asset's own name otherwise)
//   #vertex                  the vertex stage (optional: the built-in UI vertex stage otherwise)
//   ...
//   #fragment                the fragment stage (the whole text when there are no section lines)
//   ...
//
// A stage may open with its own "#version 300 es"; the renderer supplies it either way and numbers the
// lines so that a compiler message points at the line of this file. The vertex interface every stage
// shares (attributes, uniforms, material properties) is described in engine/render/ShaderInterface.h.
// Loaded shaders are findable by name while they live, as a material may be loaded before or after the
// bundle that holds its shader.

#include "engine/assets/Asset.h"
#include "engine/base/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace skiff::engine {

struct ShaderStage {
    std::string source;   // the stage's lines, without a "#version" line
    int firstLine = 1;    // the line of the file the source starts at
    bool present = false; // false: the built-in stage is used
};

class Shader : public Asset {
public:
    static constexpr std::string_view TYPE_NAME = "shader";

    Shader(std::string shaderName, ShaderStage vertex, ShaderStage fragment, std::string name = {});

    // Splits the file into its stages. Refuses bytes that are not UTF-8 text without NUL bytes, a
    // "#shader" line without a name, a stage given twice and a file with no fragment stage.
    [[nodiscard]] static Result<std::shared_ptr<Shader>> Parse(std::span<const uint8_t> bytes, std::string name = {});

    std::string_view TypeName() const override { return TYPE_NAME; }
    // The name materials refer to ("UI/Default", "Custom/Tint").
    const std::string& ShaderName() const { return mShaderName; }
    const ShaderStage& Vertex() const { return mVertex; }
    const ShaderStage& Fragment() const { return mFragment; }

    // ---- Lookup by name ----
    // Makes a loaded shader findable under its shader name until it is destroyed or freed; a later
    // shader of the same name takes the name over.
    static void Publish(const std::shared_ptr<Shader>& shader);
    // The live shader published under the name, or nullptr.
    static std::shared_ptr<Shader> Find(const std::string& shaderName);
    // Bumps whenever a shader is published, so a renderer can look again for names it did not find.
    static uint64_t PublishRevision();

protected:
    void ReleasePayload() override;

private:
    std::string mShaderName;
    ShaderStage mVertex;
    ShaderStage mFragment;
};

} // namespace skiff::engine
