// Compiling and linking UI shaders, with messages that point at the shader file's own lines.
#include "engine/render/ShaderProgram.h"

#include "engine/assets/Shader.h"
#include "engine/render/ShaderInterface.h"

#include <cctype>
#include <vector>

namespace skiff::engine {

namespace {

// Turns shader stage text into a linked GL program and turns GL's failure logs into errors that
// name the shader and, for a stage, the line. Compile handles one stage, and the private Build
// compiles the vertex stage, then the fragment stage, fixes the attribute slots and links. The
// public Build and BuildDefault only choose which sources and first line numbers go into it.
// Uniform then serves locations from a cache kept with the program.
std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return "no message from the compiler";
    // The extra zeroed element keeps the text terminated whatever GL writes, so building the
    // string from it stops inside the buffer.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    std::string log(text.data());
    while (!log.empty() && (log.back() == '\n' || log.back() == ' ' || log.back() == '\0')) log.pop_back();
    return log;
}

// "#version" first, then "#line N" so the compiler counts lines as the shader file does.
Result<gl::ShaderObject> Compile(GLenum type, std::string_view shaderName, std::string_view source, int firstLine) {
    std::string text = "#version 300 es\n#line " + std::to_string(firstLine) + "\n";
    text.append(source);
    gl::ShaderObject shader(glCreateShader(type));
    if (!shader) return MakeError("shader '" + std::string(shaderName) + "': GL made no shader object");
    const char* pointer = text.c_str();
    auto length = static_cast<GLint>(text.size());
    glShaderSource(shader.Id(), 1, &pointer, &length);
    glCompileShader(shader.Id());
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader.Id(), GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        std::string log = InfoLog(shader.Id(), false);
        int line = FirstErrorLine(log);
        // FirstErrorLine gives 0 when the log names no line, and the message then leaves out the
        // "at line" part.
        std::string where = line > 0 ? " at line " + std::to_string(line) : "";
        return MakeError("shader '" + std::string(shaderName) + "': the " +
                         (type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage does not compile" + where + ": " +
                         log);
    }
    return shader;
}

} // namespace

int FirstErrorLine(std::string_view log) {
    // Both spellings put the line after the first "0:" (the source string's index).
    size_t at = log.find("0:");
    while (at != std::string_view::npos) {
        size_t digits = at + 2;
        int line = 0;
        size_t end = digits;
        while (end < log.size() && std::isdigit(static_cast<unsigned char>(log[end]))) {
            line = line * 10 + (log[end] - '0');
            // Stops before the int can overflow: the value is at most 100000000 when multiplied,
            // so it ends no higher than 1000000009.
            if (line > 100000000) break;
            ++end;
        }
        // A digit before the "0:" means it is the tail of a longer number. In "10:7 0:5" the first
        // match sits inside "10:" and is passed over, and the second returns 5.
        if (end > digits && (at == 0 || !std::isdigit(static_cast<unsigned char>(log[at - 1])))) return line;
        at = log.find("0:", at + 2);
    }
    return 0;
}

Result<ShaderProgram> ShaderProgram::Build(std::string_view shaderName, std::string_view vertex, int vertexLine,
                                           std::string_view fragment, int fragmentLine) {
    auto vertexShader = SKIFF_TRY(Compile(GL_VERTEX_SHADER, shaderName, vertex, vertexLine));
    auto fragmentShader = SKIFF_TRY(Compile(GL_FRAGMENT_SHADER, shaderName, fragment, fragmentLine));
    ShaderProgram program;
    program.mProgram = gl::Program(glCreateProgram());
    GLuint id = program.mProgram.Id();
    glAttachShader(id, vertexShader.Id());
    glAttachShader(id, fragmentShader.Id());
    // Fixed attribute slots, so one vertex layout serves every program.
    for (int slot = 0; slot < shader_interface::ATTRIBUTE_COUNT; ++slot)
        glBindAttribLocation(id, static_cast<GLuint>(slot), shader_interface::ATTRIBUTE_NAMES[slot]);
    // Attribute bindings take effect only at link time, so they have to be set before this call.
    glLinkProgram(id);
    GLint linked = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &linked);
    // Detached whether or not the link worked: GL does not free a deleted shader while it is still
    // attached to a program, and the linked program no longer needs it.
    glDetachShader(id, vertexShader.Id());
    glDetachShader(id, fragmentShader.Id());
    if (linked != GL_TRUE)
        return MakeError("shader '" + std::string(shaderName) + "': does not link: " + InfoLog(id, true));
    return program;
}

Result<ShaderProgram> ShaderProgram::Build(const Shader& shader) {
    const ShaderStage& vertex = shader.Vertex();
    if (vertex.present)
        return Build(shader.ShaderName(), vertex.source, vertex.firstLine, shader.Fragment().source,
                     shader.Fragment().firstLine);
    return Build(shader.ShaderName(), shader_interface::DEFAULT_VERTEX_STAGE, 1, shader.Fragment().source,
                 shader.Fragment().firstLine);
}

Result<ShaderProgram> ShaderProgram::BuildDefault() {
    return Build(shader_interface::DEFAULT_SHADER_NAME, shader_interface::DEFAULT_VERTEX_STAGE, 1,
                 shader_interface::DEFAULT_FRAGMENT_STAGE, 1);
}

GLint ShaderProgram::Uniform(const std::string& name) {
    auto found = mUniforms.find(name);
    if (found != mUniforms.end()) return found->second;
    GLint location = glGetUniformLocation(mProgram.Id(), name.c_str());
    // A location of -1 is stored too, so a missing uniform is also looked up just once.
    mUniforms.emplace(name, location);
    return location;
}

} // namespace skiff::engine
