// Splitting shader files into stages: names, stage lines (so compile errors point at the file's lines),
// and the files refused.
#include "engine/assets/Shader.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

// Parses short shader texts given as bytes and checks the resulting stages, or the error text when
// parsing must fail. Parsing takes a fallback name, which also identifies the file in errors. The
// last test covers the lookup by name, a table shared by the whole process: a parsed shader is
// published, found, replaced by a later one and gone once destroyed.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ShaderFile, SplitsIntoStagesThatRememberTheirFirstLine) {
    struct Case {
        const char* name;
        const char* text;
        const char* shaderName;
        bool vertex;
        int vertexLine;
        int fragmentLine;
        const char* fragmentStart;
    };
    for (const Case& c : {
             Case{"FragmentOnly", "precision mediump float;\nvoid main() {}\n", "asset", false, 0, 1, "precision"},
             Case{"VersionLineDropped", "#version 300 es\nprecision mediump float;\n", "asset", false, 0, 2,
                  "precision"},
             Case{"NamedWithSections",
                  "#shader Custom/A\n#vertex\nvoid main() {}\n#fragment\n#version 300 es\nout vec4 c;\n", "Custom/A",
                  true, 3, 6, "out vec4"},
             Case{"NameAfterBlankLines", "\n\n#shader  UI/Glow \nout vec4 c;\n", "UI/Glow", false, 0, 4, "out vec4"},
         }) {
        SCOPED_TRACE(c.name);
        auto parsed = Shader::Parse(Bytes(c.text), "asset");
        ASSERT_TRUE(parsed.Ok()) << parsed.ErrorText();
        const Shader& shader = *parsed.Value();
        EXPECT_EQ(shader.ShaderName(), c.shaderName);
        EXPECT_EQ(shader.Vertex().present, c.vertex);
        if (c.vertex) {
            EXPECT_EQ(shader.Vertex().firstLine, c.vertexLine);
        }
        EXPECT_EQ(shader.Fragment().firstLine, c.fragmentLine);
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with check. It also shows that the #version line is no longer in the source.
        EXPECT_EQ(shader.Fragment().source.rfind(c.fragmentStart, 0), 0u) << shader.Fragment().source;
    }
}

TEST(ShaderFile, RefusesFilesWithoutAUsableFragmentStage) {
    struct Case {
        const char* name;
        // A std::string, unlike a plain C string, can carry the NUL case: 11 characters and the
        // NUL make the 12 bytes given there.
        std::string text;
        const char* error;
    };
    for (const Case& c : {
             Case{"Empty", "", "no fragment stage"},
             Case{"VertexOnly", "#vertex\nvoid main() {}\n", "no fragment stage"},
             Case{"NamelessShaderLine", "#shader\nout vec4 c;\n", "line 1: #shader needs a name"},
             Case{"StageTwice", "#fragment\na\n#fragment\nb\n", "line 3: the fragment stage is given twice"},
             Case{"SourceBeforeSections", "out vec4 c;\n#fragment\nvoid main() {}\n", "before the first"},
             Case{"NulByte", std::string("out vec4 c;\0", 12), "NUL"},
         }) {
        SCOPED_TRACE(c.name);
        auto parsed = Shader::Parse(Bytes(c.text), "broken");
        ASSERT_FALSE(parsed.Ok());
        EXPECT_NE(parsed.ErrorText().find(c.error), std::string::npos) << parsed.ErrorText();
        EXPECT_NE(parsed.ErrorText().find("shader 'broken'"), std::string::npos) << parsed.ErrorText();
    }
}

TEST(ShaderFile, IsFoundByNameWhileItLives) {
    // Both shaders declare the same name, and these results keep them alive throughout the test.
    auto first = Shader::Parse(Bytes("#shader Test/Lookup\nout vec4 c;\n"), "first");
    auto second = Shader::Parse(Bytes("#shader Test/Lookup\nout vec4 d;\n"), "second");
    ASSERT_TRUE(first.Ok() && second.Ok());
    Shader::Publish(first.Value());
    EXPECT_EQ(Shader::Find("Test/Lookup"), first.Value());
    Shader::Publish(second.Value());
    EXPECT_EQ(Shader::Find("Test/Lookup"), second.Value());
    second.Value()->Destroy();
    // Destroying the newer shader leaves the name empty; the lookup does not fall back to the
    // first one, although it still exists.
    EXPECT_EQ(Shader::Find("Test/Lookup"), nullptr);
    EXPECT_EQ(Shader::Find("Test/Unknown"), nullptr);
}

} // namespace
} // namespace skiff::engine
