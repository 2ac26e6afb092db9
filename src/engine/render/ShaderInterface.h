#pragma once
// The one interface between the renderer and every UI shader, built-in or from a bundle.
//
// Vertex attributes (a stage declares the ones it reads; the others are simply not fed):
//   in vec3 a_position;   screen pixels, origin at the bottom-left corner
//   in vec4 a_color;      the vertex colour, 0..1
//   in vec2 a_uv0;        texture coordinates of _MainTex
//   in vec2 a_uv1, a_uv2, a_uv3;
//   in vec3 a_normal;
//   in vec4 a_tangent;
// uv1 to uv3, the normal and the tangent carry values only on canvases that ask for those channels
// (Canvas::AdditionalShaderChannels); elsewhere they are zero.
//
// Uniforms the renderer sets:
//   uniform mat4 u_projection;     screen pixels to clip space
//   uniform sampler2D _MainTex;    the graphic's texture (white without one; a glyph atlas reads as
//                                  white with the coverage in alpha)
//   uniform vec4 _Color;           the material's "_Color", white when it has none
//   uniform float u_alphaClip;     1 while a mask's shape is drawn: a stage should discard fragments
//                                  without alpha then, so the mask clips to the visible pixels
//   every float property of the material as `uniform float NAME;` and every colour property as
//   `uniform vec4 NAME;`, under the property's own name.
//
// The built-in vertex stage, used by shaders that bring only a fragment stage, passes on:
//   out vec4 v_color; out vec2 v_uv0, v_uv1, v_uv2, v_uv3; out vec3 v_normal; out vec4 v_tangent;
//   out vec2 v_position (screen pixels).
// A fragment stage writes `out vec4 fragColor;` (any one output name works).

#include <array>
#include <string_view>

namespace skiff::engine::shader_interface {

// The value of u_projection for a screen of `width` x `height` pixels: screen pixels (origin at the
// bottom-left corner) to clip space, column by column.
inline std::array<float, 16> ScreenToClip(int width, int height) {
    return {2.0f / static_cast<float>(width),
            0,
            0,
            0,
            0,
            2.0f / static_cast<float>(height),
            0,
            0,
            0,
            0,
            -1,
            0,
            -1,
            -1,
            0,
            1};
}

inline constexpr std::string_view DEFAULT_SHADER_NAME = "UI/Default";

inline constexpr const char* ATTRIBUTE_NAMES[] = {"a_position", "a_color", "a_uv0",    "a_uv1",
                                                  "a_uv2",      "a_uv3",   "a_normal", "a_tangent"};
enum Attribute { POSITION, COLOR, UV0, UV1, UV2, UV3, NORMAL, TANGENT, ATTRIBUTE_COUNT };

inline constexpr std::string_view DEFAULT_VERTEX_STAGE = R"(in vec3 a_position;
in vec4 a_color;
in vec2 a_uv0;
in vec2 a_uv1;
in vec2 a_uv2;
in vec2 a_uv3;
in vec3 a_normal;
in vec4 a_tangent;
uniform mat4 u_projection;
out vec4 v_color;
out vec2 v_uv0;
out vec2 v_uv1;
out vec2 v_uv2;
out vec2 v_uv3;
out vec3 v_normal;
out vec4 v_tangent;
out vec2 v_position;
void main() {
    v_color = a_color;
    v_uv0 = a_uv0;
    v_uv1 = a_uv1;
    v_uv2 = a_uv2;
    v_uv3 = a_uv3;
    v_normal = a_normal;
    v_tangent = a_tangent;
    v_position = a_position.xy;
    gl_Position = u_projection * vec4(a_position, 1.0);
}
)";

inline constexpr std::string_view DEFAULT_FRAGMENT_STAGE = R"(precision mediump float;
in vec4 v_color;
in vec2 v_uv0;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float u_alphaClip;
out vec4 fragColor;
void main() {
    fragColor = texture(_MainTex, v_uv0) * v_color * _Color;
    if (u_alphaClip > 0.5 && fragColor.a < 0.001) discard;
}
)";

} // namespace skiff::engine::shader_interface
