#shader Custom/MaskHollow
#vertex
// The tutorial spotlight: the image darkens the screen everywhere but inside one rectangle, given as
// fractions of the screen (_centerX, _centerY: its centre; _sizeX, _sizeY: its half size).
in vec3 a_position;
in vec4 a_color;
in vec2 a_uv0;
uniform mat4 u_projection;
out vec4 v_color;
out vec2 v_uv0;
out vec2 v_screen;
void main() {
    v_color = a_color;
    v_uv0 = a_uv0;
    gl_Position = u_projection * vec4(a_position, 1.0);
    v_screen = gl_Position.xy / gl_Position.w * 0.5 + 0.5;
}
#fragment
precision mediump float;
in vec4 v_color;
in vec2 v_uv0;
in vec2 v_screen;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float u_alphaClip;
uniform float _centerX;
uniform float _centerY;
uniform float _sizeX;
uniform float _sizeY;
out vec4 fragColor;
void main() {
    vec2 away = abs(v_screen - vec2(_centerX, _centerY));
    bool inHole = away.x < _sizeX && away.y < _sizeY;
    fragColor = texture(_MainTex, v_uv0) * v_color * _Color;
    if (inHole) fragColor.a = 0.0;
    if (u_alphaClip > 0.5 && fragColor.a < 0.001) discard;
}
