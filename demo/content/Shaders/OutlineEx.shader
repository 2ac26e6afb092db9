#shader Custom/OutlineEx
#fragment
// Outlined text. OutlineEx grows every glyph quad by the outline width and packs, per vertex: the glyph's
// own rectangle in the atlas (uv1 = lower corner, uv2 = upper corner), the outline colour (uv3 = r, g;
// tangent.zw = b, a) and the width (normal.z, in local units). The glyph is sampled only inside its own
// rectangle, so the neighbours in the atlas never bleed into the grown quad; the outline is the glyph's
// coverage spread by the width, drawn under the glyph.
precision mediump float;
in vec4 v_color;
in vec2 v_uv0;
in vec2 v_uv1;
in vec2 v_uv2;
in vec2 v_uv3;
in vec3 v_normal;
in vec4 v_tangent;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float u_alphaClip;
out vec4 fragColor;

float GlyphAlpha(vec2 uv) {
    vec2 inside = step(v_uv1, uv) * step(uv, v_uv2);
    return texture(_MainTex, uv).a * inside.x * inside.y;
}

void main() {
    vec4 outlineColor = vec4(v_uv3, v_tangent.z, v_tangent.w);
    float width = v_normal.z;
    // Atlas units per screen pixel along each axis: the width is taken in pixels of the drawn text.
    vec2 perPixel = vec2(length(dFdx(v_uv0)), length(dFdy(v_uv0)));
    float glyph = GlyphAlpha(v_uv0);
    float spread = glyph;
    if (width > 0.0) {
        // Two rings of sixteen directions: at the full width and at half of it, so thin strokes are
        // not skipped between samples.
        for (int i = 0; i < 16; ++i) {
            float angle = float(i) * 0.39269908;
            vec2 direction = vec2(cos(angle), sin(angle)) * perPixel * width;
            spread = max(spread, GlyphAlpha(v_uv0 + direction));
            spread = max(spread, GlyphAlpha(v_uv0 + direction * 0.5));
        }
    }
    vec4 face = v_color * _Color;
    float faceAlpha = glyph * face.a;
    float outlineAlpha = spread * outlineColor.a * face.a;
    float alpha = faceAlpha + outlineAlpha * (1.0 - faceAlpha);
    vec3 rgb = alpha > 0.0 ? (face.rgb * faceAlpha + outlineColor.rgb * outlineAlpha * (1.0 - faceAlpha)) / alpha
                           : vec3(0.0);
    fragColor = vec4(rgb, alpha);
    if (u_alphaClip > 0.5 && fragColor.a < 0.001) discard;
}
