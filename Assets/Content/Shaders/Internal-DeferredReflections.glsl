#version 300 es
// The deferred reflections and their composite into the light buffer.
// PROBE_PASS: one reflection probe over the G-buffer pixels its box covers (a quad when
//   _LightAsQuad is 1, else the box's cube mesh): the pixel's surface is rebuilt from the camera
//   depth texture along its view ray, its normal and highlight strength and smoothness read from
//   the G-buffer; the probe's cube map is sampled along the reflected view direction (box projected
//   when zelko_SpecCube0_ProbePosition.w is 1) at a mip level that grows with roughness, scaled by
//   the probe's intensity (zelko_SpecCube0_HDR.x) and the highlight strength. Alpha is the probe's
//   weight: 1 inside its box, falling to 0 over the blend distance outside it.
// COMPOSITE_PASS: the reflections texture into the light buffer: added under ZELKO_HDR_ON, else
//   multiplied in as 2^-reflection (the low-dynamic-range light buffer holds 2^-light).
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
uniform highp mat4 zelko_MatrixV;
uniform highp vec4 _ProjectionParams;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
in highp vec3 in_TEXCOORD1;
out highp vec4 vs_TEXCOORD0;
out highp vec3 vs_TEXCOORD1;
void main()
{
    highp vec4 world = zelko_ObjectToWorld * in_POSITION0;
    gl_Position = zelko_MatrixVP * world;
    vs_TEXCOORD0 = vec4(in_TEXCOORD0.xy, 0.0, 1.0);
    if (_LightAsQuad < 0.5)
        vs_TEXCOORD0 = vec4((gl_Position.xy * vec2(1.0, _ProjectionParams.x) + gl_Position.w) * 0.5, 0.0, gl_Position.w);
    vec3 volumeRay = (zelko_MatrixV * world).xyz * vec3(1.0, 1.0, -1.0);
    vs_TEXCOORD1 = mix(volumeRay, in_TEXCOORD1, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
precision highp float;
in highp vec4 vs_TEXCOORD0;
in highp vec3 vs_TEXCOORD1;
layout(location = 0) out highp vec4 SV_Target0;
#ifdef PROBE_PASS
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraGBufferTexture1;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 zelko_CameraToWorld;
uniform highp vec3 _WorldSpaceCameraPos;
uniform highp samplerCube zelko_SpecCube0;
uniform highp vec4 zelko_SpecCube0_HDR;
uniform highp vec4 zelko_SpecCube0_BoxMin;
uniform highp vec4 zelko_SpecCube0_BoxMax;
uniform highp vec4 zelko_SpecCube0_ProbePosition;
const float kReflectionMips = 6.0;

void main()
{
    vec2 uv = vs_TEXCOORD0.xy / vs_TEXCOORD0.w;
    vec3 ray = vs_TEXCOORD1 * (_ProjectionParams.z / vs_TEXCOORD1.z);
    float depth = texture(_CameraDepthTexture, uv).r;
    vec3 view = ray * (1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y));
    vec3 world = (zelko_CameraToWorld * vec4(view, 1.0)).xyz;
    vec4 specular = texture(_CameraGBufferTexture1, uv);
    vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    vec3 r = reflect(normalize(world - _WorldSpaceCameraPos), n);
    if (zelko_SpecCube0_ProbePosition.w > 0.0)
    {
        // Where the reflected ray leaves the box, seen from the probe's centre.
        vec3 toMax = (zelko_SpecCube0_BoxMax.xyz - world) / r;
        vec3 toMin = (zelko_SpecCube0_BoxMin.xyz - world) / r;
        vec3 far = max(toMax, toMin);
        float leave = min(min(far.x, far.y), far.z);
        r = world + r * leave - zelko_SpecCube0_ProbePosition.xyz;
    }
    vec3 reflection = textureLod(zelko_SpecCube0, r, (1.0 - specular.a) * kReflectionMips).rgb * zelko_SpecCube0_HDR.x * specular.r;
    vec3 outside = max(max(zelko_SpecCube0_BoxMin.xyz - world, world - zelko_SpecCube0_BoxMax.xyz), vec3(0.0));
    float weight = clamp(1.0 - max(max(outside.x, outside.y), outside.z) / max(zelko_SpecCube0_BoxMin.w, 0.001), 0.0, 1.0);
    SV_Target0 = vec4(reflection, weight);
}
#endif
#ifdef COMPOSITE_PASS
uniform highp sampler2D _CameraReflectionsTexture;
void main()
{
    vec3 reflection = texture(_CameraReflectionsTexture, vs_TEXCOORD0.xy).rgb;
#ifdef ZELKO_HDR_ON
    SV_Target0 = vec4(reflection, 0.0);
#else
    SV_Target0 = vec4(exp2(-reflection), 1.0);
#endif
}
#endif
#endif
