#pragma once
// ShaderProgram: one linked GL program built from a shader's stages, with its uniform locations looked up
// once per name.

#include "engine/base/Result.h"
#include "engine/render/GlObjects.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace skiff::engine {

class Shader;

class ShaderProgram {
public:
    // Compiles and links; the error reads "shader 'NAME': the fragment stage does not compile at line 7:
    // ..." (the line of the shader's file) or "shader 'NAME': does not link: ...". A stage the shader
    // does not bring is the built-in one.
    [[nodiscard]] static Result<ShaderProgram> Build(const Shader& shader);
    // The built-in UI shader; fails only on a broken GL.
    [[nodiscard]] static Result<ShaderProgram> BuildDefault();

    GLuint Id() const { return mProgram.Id(); }
    // -1 when the program has no such uniform (or the compiler dropped it as unused).
    GLint Uniform(const std::string& name);

private:
    [[nodiscard]] static Result<ShaderProgram> Build(std::string_view shaderName, std::string_view vertex,
                                                     int vertexLine, std::string_view fragment, int fragmentLine);

    gl::Program mProgram;
    std::unordered_map<std::string, GLint> mUniforms;
};

// The first line number of a GL compiler's message ("0:7(12): error: ..." from Mesa, "ERROR: 0:7: ..."
// elsewhere); 0 when it names none.
int FirstErrorLine(std::string_view log);

} // namespace skiff::engine
