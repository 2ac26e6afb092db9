// Splitting a shader file into its stages, and the table of loaded shaders by name.
#include "engine/assets/Shader.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string_view>

namespace skiff::engine {

namespace {

// Splits shader text into a vertex and a fragment stage, and keeps a process-wide table from
// shader name to loaded shader. Parse goes line by line, adding each to the section that is open,
// and does not publish its result: a shader can be found only after Publish. The table holds weak
// pointers, so it keeps no shader alive, and Find removes an entry that turns out to be dead. The
// mutex guards the map, while the revision counter is atomic and is read without the lock.
struct PublishedShaders {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<Shader>, std::less<>> byName;
    std::atomic<uint64_t> revision{0};
};

// A function-local static is built on first use, and C++ makes that initialisation thread-safe.
PublishedShaders& Published() {
    static PublishedShaders shaders;
    return shaders;
}

// Returns a view into the same text, so nothing is copied. The '\r' is cut at the end for files
// with CRLF line endings.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The directive a line holds ("shader", "vertex", "fragment", "version"), with its argument.
bool IsDirective(std::string_view line, std::string_view word, std::string_view& argument) {
    line = Trim(line);
    if (line.size() < word.size() + 1 || line[0] != '#' || line.substr(1, word.size()) != word) return false;
    std::string_view rest = line.substr(1 + word.size());
    // The word must end at a blank or at the end of the line, so "#vertexes" is not taken for
    // "#vertex".
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return false;
    argument = Trim(rest);
    return true;
}

} // namespace

Shader::Shader(std::string shaderName, ShaderStage vertex, ShaderStage fragment, std::string name)
    : Asset(std::move(name)), mShaderName(std::move(shaderName)), mVertex(std::move(vertex)),
      mFragment(std::move(fragment)) {}

Result<std::shared_ptr<Shader>> Shader::Parse(std::span<const uint8_t> bytes, std::string name) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.find('\0') != std::string_view::npos) return MakeError("shader '" + name + "': the file holds NUL bytes");
    // The asset name stands in until a #shader line replaces it.
    std::string shaderName = name;
    ShaderStage vertex, fragment;
    // Null until the first section line; afterwards it points at one of the two local stages
    // above.
    ShaderStage* current = nullptr;
    bool sawSection = false;
    // Lines before any section line belong to the fragment stage when no section line follows.
    ShaderStage leading;
    leading.present = true;
    int lineNumber = 0;
    size_t start = 0;
    // The bound includes text.size() because text ending in a newline leaves start there; find
    // then returns npos and the loop breaks.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        ++lineNumber;
        std::string_view argument;
        if (IsDirective(line, "shader", argument)) {
            if (argument.empty())
                return MakeError("shader '" + name + "': line " + std::to_string(lineNumber) +
                                 ": #shader needs a name");
            shaderName = std::string(argument);
            // While no leading text has been kept, the first source line is the one after this.
            if (leading.source.empty()) leading.firstLine = lineNumber + 1;
        } else if (IsDirective(line, "vertex", argument) || IsDirective(line, "fragment", argument)) {
            bool isVertex = Trim(line).substr(1, 6) == "vertex";
            ShaderStage& stage = isVertex ? vertex : fragment;
            if (stage.present)
                return MakeError("shader '" + name + "': line " + std::to_string(lineNumber) + ": the " +
                                 (isVertex ? "vertex" : "fragment") + " stage is given twice");
            stage.present = true;
            stage.firstLine = lineNumber + 1;
            current = &stage;
            sawSection = true;
        } else {
            ShaderStage& target = current != nullptr ? *current : leading;
            if (target.source.empty() && IsDirective(line, "version", argument)) {
                // The renderer writes the version line itself; the stage's text starts after this one.
                target.firstLine = lineNumber + 1;
            } else {
                // Blank lines ahead of unsectioned text are skipped, and firstLine moves with them
                // so the numbering still matches the file.
                if (target.source.empty() && Trim(line).empty() && &target == &leading) {
                    target.firstLine = lineNumber + 1;
                } else {
                    target.source.append(line);
                    target.source.push_back('\n');
                }
            }
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Without section lines the whole text is the fragment stage, and the vertex stage stays
    // marked as not present.
    if (!sawSection) {
        fragment = std::move(leading);
    } else if (!Trim(leading.source).empty()) {
        return MakeError("shader '" + name + "': source lines before the first #vertex or #fragment line");
    }
    if (!fragment.present || Trim(fragment.source).empty())
        return MakeError("shader '" + name + "': no fragment stage");
    return std::make_shared<Shader>(std::move(shaderName), std::move(vertex), std::move(fragment), std::move(name));
}

void Shader::ReleasePayload() {
    mVertex = {};
    mFragment = {};
}

void Shader::Publish(const std::shared_ptr<Shader>& shader) {
    if (!shader) return;
    auto& published = Published();
    std::lock_guard lock(published.mutex);
    published.byName[shader->ShaderName()] = shader;
    // Raised after the entry is stored and under the same lock, so a reader that sees the new
    // revision and then calls Find sees this entry or a later one.
    published.revision.fetch_add(1);
}

std::shared_ptr<Shader> Shader::Find(const std::string& shaderName) {
    auto& published = Published();
    std::lock_guard lock(published.mutex);
    auto found = published.byName.find(shaderName);
    if (found == published.byName.end()) return nullptr;
    // The strong pointer is taken before the test, so the shader cannot be destroyed between the
    // test and the return.
    auto shader = found->second.lock();
    // A shader may be freed while others still hold pointers to it, so an unexpired pointer alone
    // is not enough.
    if (!shader || !shader->IsAlive()) {
        published.byName.erase(found);
        return nullptr;
    }
    return shader;
}

uint64_t Shader::PublishRevision() { return Published().revision.load(); }

} // namespace skiff::engine
