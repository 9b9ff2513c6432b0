#version 300 es
// The built-in copies of one texture into the active target over a full-target quad: the
// texture's colour as it is (the copy a camera stack's intermediate target ends with, and the
// copies between image filters, and texture conversion from a 2D source). BLIT_DEPTH reads a
// depth texture instead and writes its value both as the fragment's depth and, in every channel,
// as its colour. CONVERT_CUBE reads a cube whose face _faceIndex picks (0-5: +X, -X, +Y, -Y,
// +Z, -Z) at the quad's coordinates, so that a face of a cube target receives the same face.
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
#ifdef CONVERT_CUBE
uniform highp samplerCube _MainTex;
uniform highp float _faceIndex;
#else
uniform highp sampler2D _MainTex;
#endif
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
#ifdef BLIT_DEPTH
    highp float depth = texture(_MainTex, vs_TEXCOORD0).r;
    gl_FragDepth = depth;
    SV_Target0 = vec4(depth);
#elif defined(CONVERT_CUBE)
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
#else
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0);
#endif
}
#endif
