#version 300 es
// Clipped GUI text: the vertex colour, its alpha times the glyph's alpha from _MainTex and the
// clip texture's.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
uniform highp mat4 zelko_GUIClipTextureMatrix;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
out highp vec2 vs_TEXCOORD1;
void main()
{
    highp vec4 world = zelko_ObjectToWorld * in_POSITION0;
    gl_Position = zelko_MatrixVP * world;
    vs_COLOR0 = in_COLOR0;
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    // The clip texture covers the GUI clip rectangle; it is looked up by the vertex world position.
    vs_TEXCOORD1 = (zelko_GUIClipTextureMatrix * world).xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
in highp vec2 vs_TEXCOORD1;
layout(location = 0) out lowp vec4 SV_Target0;
void main()
{
    lowp vec4 colour = vs_COLOR0;
    colour.a *= texture(_MainTex, vs_TEXCOORD0).a * texture(_GUIClipTexture, vs_TEXCOORD1).a;
    SV_Target0 = colour;
}
#endif
