#version 300 es
// A GUI blit: the texture times the vertex colour, its colour brought from linear to sRGB when
// _ManualTex2SRGB asks for it (a linear texture drawn where the target does not convert).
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
uniform mediump float _ManualTex2SRGB;
in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out lowp vec4 SV_Target0;
void main()
{
    mediump vec4 colour = texture(_MainTex, vs_TEXCOORD0);
    if (_ManualTex2SRGB > 0.5)
        colour.rgb = pow(max(colour.rgb, vec3(0.0)), vec3(1.0 / 2.2));
    SV_Target0 = colour * vs_COLOR0;
}
#endif
