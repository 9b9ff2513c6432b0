#version 300 es
// A strip filled with the colour of a uniform block; positions are clip-space.
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = in_POSITION0;
}
#endif
#ifdef FRAGMENT
layout(std140) uniform StripColors
{
    mediump vec4 _StripColor;
    mediump vec4 _StripTint;
};
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = _StripColor * _StripTint;
}
#endif
