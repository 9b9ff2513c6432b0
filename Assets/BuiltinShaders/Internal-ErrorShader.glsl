#version 300 es
// What a shader that cannot run draws with: its geometry in one constant magenta, unlit.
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
    SV_Target0 = vec4(1.0, 0.0, 1.0, 1.0);
}
#endif
