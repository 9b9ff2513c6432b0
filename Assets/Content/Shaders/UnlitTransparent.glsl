#version 300 es
// One flat colour without light: _Color as it stands. "Unlit/Transparent Color" blends it over what
// is behind (the trigger zones a player must see), "Unlit/Color" draws it opaque.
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
uniform mediump vec4 _Color;
layout(location = 0) out lowp vec4 SV_Target0;
void main()
{
    SV_Target0 = _Color;
}
#endif
