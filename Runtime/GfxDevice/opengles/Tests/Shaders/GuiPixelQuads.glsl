#version 300 es
// The GUI's vertex layout (position, colour bytes, first texture coordinate) in GUI pixels, taken
// to clip space by the device's world and view-projection matrices; the vertex colour is written as it is, darkened where the first
// texture coordinate is below 0.25 so that a nine-slice's borders show.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
in highp vec2 _glesMultiTexCoord0;
out lowp vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));
    vs_COLOR0 = _glesColor;
    vs_TEXCOORD0 = _glesMultiTexCoord0;
}
#endif
#ifdef FRAGMENT
in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(vs_COLOR0.rgb * (vs_TEXCOORD0.x < 0.25 ? 0.5 : 1.0), vs_COLOR0.a);
}
#endif
