#version 300 es
// The glows added to the frame after the render loop, one text for both: the vertex colour times
// the halo falloff's coverage (an alpha-only texture), or, where the shader defines FLARE, times
// the flare texture. The vertex colour carries the light's tinted, faded colour or the flare
// element's; the vertices come in camera space, so the view matrix is the identity while they draw.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0);
    vs_COLOR0 = in_COLOR0;
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
#ifdef FLARE
uniform lowp sampler2D _FlareTexture;
#else
uniform lowp sampler2D _HaloFalloff;
#endif
in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out lowp vec4 SV_Target0;
void main()
{
#ifdef FLARE
    SV_Target0 = texture(_FlareTexture, vs_TEXCOORD0) * vs_COLOR0;
#else
    SV_Target0 = texture(_HaloFalloff, vs_TEXCOORD0).a * vs_COLOR0;
#endif
}
#endif
