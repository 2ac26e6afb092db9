#shader Custom/OutlineEx
#vertex
// Outlined text. OutlineEx grows every glyph quad by the outline width and packs, per vertex: the glyph's
// own rectangle in the atlas (uv1 = lower corner, uv2 = upper corner), the outline colour (uv3 = r, g;
// tangent.zw = b, a) and the width (normal.z, in local units). The glyph is sampled only inside its own
// rectangle, so the neighbours in the atlas never bleed into the grown quad; the outline is the glyph's
// coverage spread by the width, drawn under the glyph.
//
// The texture coordinates grew with the quad, so at every corner the distance from uv0 to the glyph's
// rectangle is the width expressed in atlas units on each axis: the same at all four corners, it is
// passed on as the spread, whatever the canvas scale.
in vec3 a_position;
in vec4 a_color;
in vec2 a_uv0;
in vec2 a_uv1;
in vec2 a_uv2;
in vec2 a_uv3;
in vec4 a_tangent;
uniform mat4 u_projection;
out vec4 v_color;
out vec2 v_uv0;
out vec2 v_uv1;
out vec2 v_uv2;
out vec4 v_outlineColor;
out vec2 v_spread;
void main() {
    v_color = a_color;
    v_uv0 = a_uv0;
    v_uv1 = a_uv1;
    v_uv2 = a_uv2;
    v_outlineColor = vec4(a_uv3, a_tangent.z, a_tangent.w);
    v_spread = abs(a_uv0 - clamp(a_uv0, a_uv1, a_uv2));
    gl_Position = u_projection * vec4(a_position, 1.0);
}
#fragment
precision mediump float;
in vec4 v_color;
in vec2 v_uv0;
in vec2 v_uv1;
in vec2 v_uv2;
in vec4 v_outlineColor;
in vec2 v_spread;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float u_alphaClip;
out vec4 fragColor;

float GlyphAlpha(vec2 uv) {
    vec2 inside = step(v_uv1, uv) * step(uv, v_uv2);
    return texture(_MainTex, uv).a * inside.x * inside.y;
}

void main() {
    float glyph = GlyphAlpha(v_uv0);
    float spread = glyph;
    if (v_spread.x > 0.0 || v_spread.y > 0.0) {
        // Two rings of sixteen directions, at the full width and at half of it, so thin strokes are not
        // skipped between samples.
        for (int i = 0; i < 16; ++i) {
            float angle = float(i) * 0.39269908;
            vec2 offset = vec2(cos(angle), sin(angle)) * v_spread;
            spread = max(spread, GlyphAlpha(v_uv0 + offset));
            spread = max(spread, GlyphAlpha(v_uv0 + offset * 0.5));
        }
    }
    vec4 face = v_color * _Color;
    float faceAlpha = glyph * face.a;
    float outlineAlpha = spread * v_outlineColor.a * face.a;
    float alpha = faceAlpha + outlineAlpha * (1.0 - faceAlpha);
    vec3 rgb = alpha > 0.0
        ? (face.rgb * faceAlpha + v_outlineColor.rgb * outlineAlpha * (1.0 - faceAlpha)) / alpha
        : vec3(0.0);
    fragColor = vec4(rgb, alpha);
    if (u_alphaClip > 0.5 && fragColor.a < 0.001) discard;
}
