#version 300 es
// The lit shader's two light pre-pass passes (the pass defines which):
// PREPASS_BASE: the world normal packed into 0-1 (rgb) and the smoothness (a) for the pre-pass
//   lights, which read them back as "_CameraNormalsTexture".
// PREPASS_FINAL: the surface lit by the summed light buffer at the pixel's place on screen: the
//   albedo (texture times _Color) times the ambient and probe light of the object's seven
//   spherical-harmonics vectors plus the buffer's diffuse light (rgb), and the buffer's highlight
//   (a) in the diffuse light's hue. A low-dynamic-range buffer holds 2^-light (-log2 decodes it);
//   ZELKO_HDR_ON reads it as it stands.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_WorldToObject;
uniform highp mat4 zelko_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 vs_TEXCOORD1;
#ifdef PREPASS_FINAL
uniform highp vec4 _MainTex_ST;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
out highp vec4 vs_TEXCOORD2;
#endif
void main()
{
    highp vec4 world = zelko_ObjectToWorld * in_POSITION0;
    gl_Position = zelko_MatrixVP * world;
    vs_TEXCOORD1 = normalize((vec4(in_NORMAL0, 0.0) * zelko_WorldToObject).xyz);
#ifdef PREPASS_FINAL
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    vs_TEXCOORD2 = gl_Position;
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
in highp vec3 vs_TEXCOORD1;
layout(location = 0) out highp vec4 SV_Target0;
#ifdef PREPASS_BASE
uniform mediump float _Glossiness;
#endif
#ifdef PREPASS_FINAL
in highp vec2 vs_TEXCOORD0;
in highp vec4 vs_TEXCOORD2;
uniform lowp sampler2D _MainTex;
uniform mediump vec4 _Color;
uniform highp sampler2D _LightBuffer;
uniform mediump vec4 zelko_SHAr;
uniform mediump vec4 zelko_SHAg;
uniform mediump vec4 zelko_SHAb;
uniform mediump vec4 zelko_SHBr;
uniform mediump vec4 zelko_SHBg;
uniform mediump vec4 zelko_SHBb;
uniform mediump vec4 zelko_SHC;
vec3 ShadeSH9(vec4 normal)
{
    vec3 first = vec3(dot(zelko_SHAr, normal), dot(zelko_SHAg, normal), dot(zelko_SHAb, normal));
    vec4 products = normal.xyzz * normal.yzzx;
    vec3 second = vec3(dot(zelko_SHBr, products), dot(zelko_SHBg, products), dot(zelko_SHBb, products));
    return max(first + second + zelko_SHC.rgb * (normal.x * normal.x - normal.y * normal.y), vec3(0.0));
}
#endif
void main()
{
    vec3 n = normalize(vs_TEXCOORD1);
#ifdef PREPASS_BASE
    SV_Target0 = vec4(n * 0.5 + 0.5, _Glossiness);
#endif
#ifdef PREPASS_FINAL
    vec4 albedo = texture(_MainTex, vs_TEXCOORD0) * _Color;
    vec4 light = texture(_LightBuffer, vs_TEXCOORD2.xy / vs_TEXCOORD2.w * 0.5 + 0.5);
#ifndef ZELKO_HDR_ON
    light = -log2(max(light, vec4(1.0e-6)));
#endif
    float brightness = max(max(light.r, light.g), max(light.b, 1.0e-4));
    vec3 lit = albedo.rgb * (ShadeSH9(vec4(n, 1.0)) + light.rgb) + light.rgb / brightness * light.a;
    SV_Target0 = vec4(lit, 1.0);
#endif
}
#endif
