#version 300 es
// A mesh placed by the device's built-in matrices (vectorized as the cross-compiler writes them),
// coloured by its vertex colour and a loose tint.
uniform highp vec4 hlslcc_mtx4x4zelko_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4zelko_MatrixVP[4];
#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 vs_COLOR0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4zelko_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4zelko_ObjectToWorld[1] * in_POSITION0.y
        + hlslcc_mtx4x4zelko_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4zelko_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4zelko_MatrixVP[0] * world.x + hlslcc_mtx4x4zelko_MatrixVP[1] * world.y
        + hlslcc_mtx4x4zelko_MatrixVP[2] * world.z + hlslcc_mtx4x4zelko_MatrixVP[3] * world.w;
    vs_COLOR0 = in_COLOR0;
}
#endif
#ifdef FRAGMENT
uniform mediump vec4 _Tint;
in lowp vec4 vs_COLOR0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vs_COLOR0 * _Tint;
}
#endif
