#version 300 es
// A quad of two textures: the first's colour where the second's red is above one half, the
// second's elsewhere.
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = in_POSITION0;
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _MaskTex;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out lowp vec4 SV_Target0;
void main()
{
    lowp vec4 mask = texture(_MaskTex, vs_TEXCOORD0);
    SV_Target0 = mask.r > 0.5 ? texture(_MainTex, vs_TEXCOORD0) : mask;
}
#endif
