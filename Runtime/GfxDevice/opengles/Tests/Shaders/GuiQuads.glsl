#version 300 es
// The GUI's vertex layout (position, colour bytes, first texture coordinate) in clip space, the
// colour modulated by a loose uniform.
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
in highp vec2 _glesMultiTexCoord0;
out lowp vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = vec4(_glesVertex.xyz, 1.0);
    vs_COLOR0 = _glesColor;
    vs_TEXCOORD0 = _glesMultiTexCoord0;
}
#endif
#ifdef FRAGMENT
uniform mediump vec4 _Modulate;
in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    // A darker band along the left edge of each quad shows that the coordinates arrive.
    mediump vec4 color = vs_COLOR0 * _Modulate;
    SV_Target0 = vec4(color.rgb * (vs_TEXCOORD0.x < 0.25 ? 0.5 : 1.0), color.a);
}
#endif
