#version 300 es
// The cube texture filters reflection probes run, one face quad at a time: the quad's corners
// carry the cube directions of the face being written. CUBE_BLEND mixes two cubes by _value,
// CUBE_COPY copies one cube's level _Level, CUBE_BLUR averages level _Level of _MainTex over a
// square of (2 _Radius + 1)^2 directions _Texel × _Scale apart on the face's plane.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
out highp vec3 vs_TEXCOORD0;
void main()
{
    gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0);
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp float _Level;
in highp vec3 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;
#ifdef CUBE_BLEND
uniform highp samplerCube _TexA;
uniform highp samplerCube _TexB;
uniform highp float _value;
void main()
{
    SV_Target0 = mix(textureLod(_TexA, vs_TEXCOORD0, _Level), textureLod(_TexB, vs_TEXCOORD0, _Level), _value);
}
#else
uniform highp samplerCube _MainTex;
#ifdef CUBE_BLUR
uniform highp float _Texel;
uniform highp float _Scale;
uniform highp float _Radius;
void main()
{
    highp vec3 d = vs_TEXCOORD0;
    highp vec3 a = abs(d);
    // Two axes of the face's plane: the ones other than the direction's major axis.
    highp vec3 u = a.x >= a.y && a.x >= a.z ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    highp vec3 v = a.y >= a.x && a.y >= a.z ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);
    highp float step = 2.0 * _Texel * _Scale;
    highp vec4 sum = vec4(0.0);
    highp float weight = 0.0;
    int radius = int(_Radius + 0.5);
    for (int i = -radius; i <= radius; ++i)
    {
        for (int j = -radius; j <= radius; ++j)
        {
            highp float w = 1.0 / (1.0 + float(i * i + j * j));
            sum += w * textureLod(_MainTex, d + (float(i) * u + float(j) * v) * step, _Level);
            weight += w;
        }
    }
    SV_Target0 = sum / weight;
}
#else
void main()
{
    SV_Target0 = textureLod(_MainTex, vs_TEXCOORD0, _Level);
}
#endif
#endif
#endif
