#version 300 es
// The shadow-caster pass of the lit shader: the object's depth as the light sees it, pushed away
// from the light by zelko_LightShadowBias (x: a clip-space depth offset, z: an offset along the
// world normal against the light's texel size). Depth targets keep only the depth; a point light's
// colour-encoded cube map gets the distance to the light over its range (_LightPositionRange).
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_WorldToObject;
uniform highp mat4 zelko_MatrixVP;
uniform highp vec4 zelko_LightShadowBias;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 vs_TEXCOORD0;
void main()
{
    highp vec4 world = zelko_ObjectToWorld * in_POSITION0;
    // Normals go to world space by the inverse transpose: the row vector times the inverse.
    highp vec3 normal = normalize((vec4(in_NORMAL0, 0.0) * zelko_WorldToObject).xyz);
    world.xyz -= normal * zelko_LightShadowBias.z;
    vs_TEXCOORD0 = world.xyz;
    highp vec4 clip = zelko_MatrixVP * world;
    clip.z += zelko_LightShadowBias.x * clip.w;
    gl_Position = clip;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _LightPositionRange;
in highp vec3 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(length(vs_TEXCOORD0 - _LightPositionRange.xyz) * _LightPositionRange.w);
}
#endif
