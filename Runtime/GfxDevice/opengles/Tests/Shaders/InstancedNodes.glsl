#version 300 es
// Instanced nodes: each instance's world matrix and colour come from the instancing block the
// fill writes per chunk; zelko_BaseInstanceID (offset + 0.5) says where the draw's instances
// start in it. Positions are clip-space after the world matrix.
#ifdef VERTEX
struct InstanceData
{
    highp mat4 zelko_ObjectToWorldArray;
    mediump vec4 _Color;
};
layout(std140) uniform ZelkoInstancing_Nodes
{
    InstanceData zelko_Instances[128];
};
uniform highp float zelko_BaseInstanceID;
in highp vec4 in_POSITION0;
flat out mediump vec4 vs_COLOR0;
void main()
{
    int instance = gl_InstanceID + int(zelko_BaseInstanceID);
    gl_Position = zelko_Instances[instance].zelko_ObjectToWorldArray * vec4(in_POSITION0.xyz, 1.0);
    vs_COLOR0 = zelko_Instances[instance]._Color;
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
