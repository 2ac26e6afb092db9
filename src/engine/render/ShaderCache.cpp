// Building, caching and falling back for the shaders materials name.
#include "engine/render/ShaderCache.h"

#include "engine/assets/Shader.h"
#include "engine/io/Log.h"
#include "engine/render/ShaderInterface.h"

namespace skiff::engine {

// Maps shader names to built programs, with the built-in program as the answer whenever a name has
// none of its own. Initialize has to succeed before ProgramFor or Default is called, since both
// hand out the program it builds.
Result<void> ShaderCache::Initialize() {
    auto built = SKIFF_TRY(ShaderProgram::BuildDefault());
    mDefault.emplace(std::move(built));
    return {};
}

ShaderProgram& ShaderCache::ProgramFor(const std::string& shaderName) {
    if (shaderName.empty() || shaderName == shader_interface::DEFAULT_SHADER_NAME) return *mDefault;
    auto found = mEntries.find(shaderName);
    if (found != mEntries.end()) {
        Entry& entry = found->second;
        auto source = entry.source.lock();
        // Finding a different object under the name means another shader has taken it, so the
        // program is rebuilt from that one.
        bool sourceCurrent = source && source->IsAlive() && Shader::Find(shaderName) == source;
        if (sourceCurrent) return entry.program ? *entry.program : *mDefault;
        // Missing last time: look again only when some shader was loaded since.
        if (!source && entry.publishRevision == Shader::PublishRevision()) return *mDefault;
    }
    Entry& entry = mEntries[shaderName];
    entry.program.reset();
    entry.source.reset();
    auto shader = Shader::Find(shaderName);
    if (!shader) {
        entry.publishRevision = Shader::PublishRevision();
        Log::Warning("shader '" + shaderName + "' is not loaded; drawing with " +
                     std::string(shader_interface::DEFAULT_SHADER_NAME));
        return *mDefault;
    }
    // Recorded before building, so a shader that fails to build leaves an entry with a source and
    // no program; while that shader stays current, later calls return the built-in program without
    // building or logging again.
    entry.source = shader;
    auto built = ShaderProgram::Build(*shader);
    if (!built) {
        Log::Error(built.ErrorText() + "; drawing with " + std::string(shader_interface::DEFAULT_SHADER_NAME));
        return *mDefault;
    }
    entry.program.emplace(std::move(built).Value());
    return *entry.program;
}

} // namespace skiff::engine
