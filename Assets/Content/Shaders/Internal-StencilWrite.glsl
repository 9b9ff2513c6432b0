#version 300 es
// Marks the stencil buffer where the geometry covers: the pass's stencil state replaces the
// stencil value with the reference; no colour channel is written.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out lowp vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(0.0);
}
#endif
