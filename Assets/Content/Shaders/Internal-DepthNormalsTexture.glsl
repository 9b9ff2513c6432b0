#version 300 es
// The camera's depth-normals texture, drawn in place of every opaque object's own shader: the
// view-space normal folded into two channels by a stereographic projection (x and y) and the
// distance along the view over the far plane (0 at the eye, 1 at the far plane) split into two
// 8-bit halves (z and w), so that an 8-bit colour target keeps 16 bits of depth.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_WorldToObject;
uniform highp mat4 zelko_MatrixV;
uniform highp mat4 zelko_MatrixVP;
uniform highp vec4 _ProjectionParams;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec4 vs_TEXCOORD0;
void main()
{
    highp vec4 world = zelko_ObjectToWorld * in_POSITION0;
    // Normals go to world space by the inverse transpose: the row vector times the inverse.
    highp vec3 worldNormal = (vec4(in_NORMAL0, 0.0) * zelko_WorldToObject).xyz;
    vs_TEXCOORD0.xyz = normalize((zelko_MatrixV * vec4(worldNormal, 0.0)).xyz);
    vs_TEXCOORD0.w = -(zelko_MatrixV * world).z * _ProjectionParams.w;
    gl_Position = zelko_MatrixVP * world;
}
#endif
#ifdef FRAGMENT
precision highp float;
in highp vec4 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec3 n = normalize(vs_TEXCOORD0.xyz);
    const highp float scale = 1.7777;
    highp vec2 folded = n.xy / (n.z + 1.0) / scale * 0.5 + 0.5;
    highp float depth = clamp(vs_TEXCOORD0.w, 0.0, 1.0);
    highp vec2 split = fract(vec2(1.0, 255.0) * depth);
    split.x -= split.y / 255.0;
    // A depth of exactly 1 wraps to 0 through fract: keep it at the far plane.
    if (depth >= 1.0)
        split = vec2(1.0, 0.0);
    SV_Target0 = vec4(folded, split);
}
#endif
