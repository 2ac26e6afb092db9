// Shaders as content: a shader loaded from a bundle and named by a material draws with the material's
// properties; shaders that do not compile or link, or are not loaded, fall back to the built-in one with
// one message naming the shader (and the line of a compile error).
#include "RenderFixture.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Material.h"
#include "engine/assets/Shader.h"
#include "engine/io/Log.h"
#include "engine/render/ShaderProgram.h"
#include "engine/ui/Image.h"

namespace skiff::engine {
namespace {

// Copies the characters without a terminating zero, so the result does not depend on the text's
// lifetime.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Ties a shader to an image by name alone: the name in the source's #shader line must equal the
// one given to ImageWithShader. The asset is always loaded as "tint", after its path in the
// bundle, whatever the shader calls itself.
class ShaderPixelTest : public RenderFixture {
protected:
    std::unique_ptr<AssetBundle> BundleWithShader(const std::string& source) {
        BundleWriter writer;
        // EXPECT is used in this helper because ASSERT returns without a value and so does not
        // compile in a function that returns one.
        EXPECT_TRUE(writer.Add({"shaders/tint.shader", "shader", Bytes(source), {}}).Ok());
        auto bytes = writer.Build();
        EXPECT_TRUE(bytes.Ok());
        auto bundle = AssetBundle::OpenMemory(std::move(bytes).Value(), "shaders.u3dres");
        EXPECT_TRUE(bundle.Ok()) << bundle.ErrorText();
        return std::move(bundle).Value();
    }

    Image& ImageWithShader(const std::string& shaderName) {
        // Green is the colour the built-in shader draws, so a green pixel in these tests can
        // reveal the fallback.
        Image& image = AddGraphic<Image>("image", *root, {0, 0, 32, 32}, Color{0, 1, 0, 1});
        auto material = std::make_shared<Material>(shaderName, "material");
        // Both properties are set for every shader tested here, though only Custom/Tint declares
        // uniforms for them.
        material->SetFloat("_Amount", 0.5f);
        material->SetColor("_Tint", Color{0, 0, 1, 1});
        image.SetMaterial(material);
        return image;
    }
};

TEST_F(ShaderPixelTest, AShaderFromABundleDrawsWithTheMaterialProperties) {
    auto bundle = BundleWithShader(R"(#shader Custom/Tint
#fragment
#version 300 es
precision mediump float;
in vec4 v_color;
uniform float _Amount;
uniform vec4 _Tint;
out vec4 fragColor;
void main() { fragColor = vec4(_Amount, v_color.g, _Tint.b, 1.0); }
)");
    // Loading the asset is what makes the shader available to materials by name; opening the
    // bundle is not enough.
    auto shader = bundle->LoadAsset<Shader>("tint");
    ASSERT_NE(shader, nullptr);
    ImageWithShader("Custom/Tint");
    auto frame = Frame();
    // Each channel has a different source: red is _Amount, 0.5 or about 128, green is the image's
    // colour passed on by the built-in vertex stage, and blue comes from _Tint.
    ExpectPixel(*frame, 16, 16, Color32{128, 255, 255, 255});
    ExpectPixel(*frame, 48, 48, BLACK);
}

TEST_F(ShaderPixelTest, AShaderWithItsOwnVertexStageMovesTheGeometry) {
    auto bundle = BundleWithShader(R"(#shader Custom/Shifted
#vertex
in vec3 a_position;
in vec4 a_color;
uniform mat4 u_projection;
out vec4 v_color;
void main() { v_color = a_color; gl_Position = u_projection * vec4(a_position.x + 32.0, a_position.y, 0.0, 1.0); }
#fragment
precision mediump float;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
)");
    auto shader = bundle->LoadAsset<Shader>("tint");
    ASSERT_NE(shader, nullptr);
    ImageWithShader("Custom/Shifted");
    auto frame = Frame();
    // The vertex stage adds 32 to x before projecting, so the quad laid out over 0 to 31 lands on
    // 32 to 63 and its original place stays black.
    ExpectPixel(*frame, 16, 16, BLACK);
    ExpectPixel(*frame, 48, 16, GREEN);
}

struct BrokenShaderCase {
    const char* name;
    // Must declare the name Custom/Broken, which the material and the log search both use.
    const char* source;
    const char* message; // a fragment of the one error line
};

class BrokenShaderTest : public ShaderPixelTest, public ::testing::WithParamInterface<BrokenShaderCase> {};

TEST_P(BrokenShaderTest, FallsBackToTheBuiltInShaderWithOneMessage) {
    auto bundle = BundleWithShader(GetParam().source);
    auto shader = bundle->LoadAsset<Shader>("tint");
    // Loading succeeds even for a broken source; the error is reported only when the shader is
    // needed for drawing.
    ASSERT_NE(shader, nullptr);
    ImageWithShader("Custom/Broken");
    LogCapture log;
    auto frame = Frame();
    // The failed shader is used again in these frames, so a message logged per frame would push
    // the count above one.
    harness.RunFrames(2);
    // The built-in shader draws the image's own colour.
    ExpectPixel(*frame, 16, 16, GREEN);
    int matching = 0;
    for (const auto& line : log.Lines()) {
        // Other log lines are skipped, and each one that names the shader must carry both the
        // reason and the fallback notice.
        if (line.message.find("shader 'Custom/Broken'") == std::string::npos) continue;
        ++matching;
        EXPECT_NE(line.message.find(GetParam().message), std::string::npos) << line.message;
        EXPECT_NE(line.message.find("drawing with UI/Default"), std::string::npos) << line.message;
    }
    EXPECT_EQ(matching, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenShaderTest,
    ::testing::Values(
        // The error is on line 5 of the file, whatever the renderer puts before the stage.
        BrokenShaderCase{"CompileError",
                         "#shader Custom/Broken\n#fragment\nprecision mediump float;\nout vec4 fragColor;\n"
                         "void main() { fragColor = vec4(1.0) + undefinedThing; }\n",
                         "fragment stage does not compile at line 5"},
        BrokenShaderCase{"VertexCompileError",
                         "#shader Custom/Broken\n#vertex\nvoid main() { gl_Position = 1; }\n"
                         "#fragment\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n",
                         "vertex stage does not compile at line 3"},
        // The fragment stage reads a value the built-in vertex stage does not write.
        BrokenShaderCase{"LinkError",
                         "#shader Custom/Broken\nprecision mediump float;\nin vec4 v_missing;\n"
                         "out vec4 fragColor;\nvoid main() { fragColor = v_missing; }\n",
                         "does not link"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShaderPixelTest, AShaderNameNothingLoadedHasDrawsWithTheBuiltInShaderUntilItIsLoaded) {
    ImageWithShader("Custom/Later");
    LogCapture log;
    auto frame = Frame();
    ExpectPixel(*frame, 16, 16, GREEN);
    EXPECT_TRUE(log.Contains("shader 'Custom/Later' is not loaded"));
    auto bundle = BundleWithShader("#shader Custom/Later\nprecision mediump float;\nout vec4 c;\n"
                                   "void main() { c = vec4(1.0, 0.0, 0.0, 1.0); }\n");
    auto shader = bundle->LoadAsset<Shader>("tint");
    ASSERT_NE(shader, nullptr);
    // The shader writes constant red, unlike the image's green. The image and material are
    // unchanged since the first frame, so the name is looked up again after a miss.
    ExpectPixel(*Frame(), 16, 16, RED);
    // Once the shader is destroyed (its bundle unloaded with its objects) the default draws again.
    bundle->Unload(true);
    ExpectPixel(*Frame(), 16, 16, GREEN);
}

// Needs no renderer. In "0:7(12)" the line is the 7 between the leading 0 and the column, in
// "0:13:" it is the second number, and a message with no position gives 0.
TEST(ShaderErrorLine, IsReadFromTheCompilersMessage) {
    struct Case {
        const char* log;
        int line;
    };
    for (const Case& c : {Case{"0:7(12): error: syntax error", 7}, Case{"ERROR: 0:13: 'x' : undeclared", 13},
                          Case{"error: no line here", 0}}) {
        EXPECT_EQ(FirstErrorLine(c.log), c.line) << c.log;
    }
}

} // namespace
} // namespace skiff::engine
