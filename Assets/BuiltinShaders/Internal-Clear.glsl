#version 300 es
// A clear drawn as geometry: the full-target quad under the full-screen orthographic matrices,
// every covered pixel set to the vertex colour (the clear colour). Which of colour, depth and
// stencil it writes is each pass's render state (pass = clear flags & 7).
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
out lowp vec4 vs_COLOR0;
void main()
{
    gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0);
    vs_COLOR0 = in_COLOR0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in lowp vec4 vs_COLOR0;
layout(location = 0) out lowp vec4 SV_Target0;
void main()
{
    SV_Target0 = vs_COLOR0;
}
#endif
