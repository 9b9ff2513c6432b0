#version 300 es
// Text of a font's glyph texture: the vertex colour times _Color, its alpha times the glyph's
// alpha from _MainTex.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0);
    vs_COLOR0 = in_COLOR0;
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out lowp vec4 SV_Target0;
void main()
{
    lowp vec4 colour = vs_COLOR0 * _Color;
    colour.a *= texture(_MainTex, vs_TEXCOORD0).a;
    SV_Target0 = colour;
}
#endif
