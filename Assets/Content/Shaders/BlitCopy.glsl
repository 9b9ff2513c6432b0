#version 300 es
// The built-in copies of one texture into the active target over a full-target quad: the
// texture's colour as it is (the copy a camera stack's intermediate target ends with, and the
// copies between image filters). BLIT_DEPTH reads a depth texture instead and writes its value
// both as the fragment's depth and, in every channel, as its colour.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0);
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _MainTex;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
#ifdef BLIT_DEPTH
    highp float depth = texture(_MainTex, vs_TEXCOORD0).r;
    gl_FragDepth = depth;
    SV_Target0 = vec4(depth);
#else
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0);
#endif
}
#endif
