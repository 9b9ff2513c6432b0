#version 300 es
// Instanced quads: each instance's offset and colour come from the instancing block, whose array
// size the device sets per variant.
#ifndef ZELKO_RUNTIME_INSTANCING_ARRAY_SIZE
#define ZELKO_RUNTIME_INSTANCING_ARRAY_SIZE 2
#endif
#ifdef VERTEX
struct InstanceData
{
    highp vec4 offset;
    mediump vec4 color;
};
layout(std140) uniform ZelkoInstancing_PerDraw0
{
    InstanceData zelko_Instances[ZELKO_RUNTIME_INSTANCING_ARRAY_SIZE];
};
in highp vec4 in_POSITION0;
flat out mediump vec4 vs_COLOR0;
void main()
{
    gl_Position = vec4(in_POSITION0.xy + zelko_Instances[gl_InstanceID].offset.xy, 0.0, 1.0);
    vs_COLOR0 = zelko_Instances[gl_InstanceID].color;
}
#endif
#ifdef FRAGMENT
flat in mediump vec4 vs_COLOR0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vs_COLOR0;
}
#endif
