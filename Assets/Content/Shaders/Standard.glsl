#version 300 es
// The one lit shader of the forward path: the albedo texture times _Color, lit by the main light
// (_WorldSpaceLightPos0: a direction when w is 0, else a position; _LightColor0) with a
// Blinn-Phong highlight whose sharpness and strength grow with _Glossiness, plus the ambient sky
// colour.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_WorldToObject;
uniform highp mat4 zelko_MatrixVP;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
out highp vec3 vs_TEXCOORD1;
out highp vec3 vs_TEXCOORD2;
void main()
{
    highp vec4 world = zelko_ObjectToWorld * in_POSITION0;
    gl_Position = zelko_MatrixVP * world;
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    // Normals go to world space by the inverse transpose: the row vector times the inverse.
    vs_TEXCOORD1 = normalize((vec4(in_NORMAL0, 0.0) * zelko_WorldToObject).xyz);
    vs_TEXCOORD2 = world.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _MainTex;
uniform mediump vec4 _Color;
uniform mediump float _Glossiness;
uniform highp vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
uniform highp vec3 _WorldSpaceCameraPos;
uniform mediump vec4 zelko_AmbientSky;
in highp vec2 vs_TEXCOORD0;
in highp vec3 vs_TEXCOORD1;
in highp vec3 vs_TEXCOORD2;
layout(location = 0) out lowp vec4 SV_Target0;
void main()
{
    vec4 albedo = texture(_MainTex, vs_TEXCOORD0) * _Color;
    vec3 n = normalize(vs_TEXCOORD1);
    vec3 l = normalize(_WorldSpaceLightPos0.xyz - vs_TEXCOORD2 * _WorldSpaceLightPos0.w);
    vec3 v = normalize(_WorldSpaceCameraPos - vs_TEXCOORD2);
    float diffuse = max(dot(n, l), 0.0);
    float specular = diffuse > 0.0 ? pow(max(dot(n, normalize(l + v)), 0.0), exp2(10.0 * _Glossiness + 1.0)) * _Glossiness : 0.0;
    vec3 lit = albedo.rgb * (zelko_AmbientSky.rgb + _LightColor0.rgb * diffuse) + _LightColor0.rgb * specular;
    SV_Target0 = vec4(lit, albedo.a);
}
#endif
