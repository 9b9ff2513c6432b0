#version 300 es
// Texture conversion: the source drawn over a full-target quad into a target of another format.
// A 2D source is read as it is; with CONVERT_CUBE the source is a cube and _faceIndex picks the
// face (0-5: +X, -X, +Y, -Y, +Z, -Z) whose texels the quad's coordinates address, so that a face
// of the target receives the same face of the source.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0);
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision highp float;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;
#ifdef CONVERT_CUBE
uniform highp samplerCube _MainTex;
uniform highp float _faceIndex;
void main()
{
    // The face's coordinates from -1 to 1, then the direction that reaches them on that face.
    highp vec2 c = vs_TEXCOORD0 * 2.0 - 1.0;
    int face = int(_faceIndex + 0.5);
    highp vec3 direction;
    if (face == 0)
        direction = vec3(1.0, -c.y, -c.x);
    else if (face == 1)
        direction = vec3(-1.0, -c.y, c.x);
    else if (face == 2)
        direction = vec3(c.x, 1.0, c.y);
    else if (face == 3)
        direction = vec3(c.x, -1.0, -c.y);
    else if (face == 4)
        direction = vec3(c.x, -c.y, 1.0);
    else
        direction = vec3(-c.x, -c.y, -1.0);
    SV_Target0 = texture(_MainTex, direction);
}
#else
uniform highp sampler2D _MainTex;
void main()
{
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0);
}
#endif
#endif
