#version 300 es
// A clear drawn as geometry: the quad's positions as given, every covered pixel set to _Color.
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = in_POSITION0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
layout(location = 0) out lowp vec4 SV_Target0;
void main()
{
    SV_Target0 = _Color;
}
#endif
