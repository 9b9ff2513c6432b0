#version 300 es
// What reflection decodes: loose values of every base type, arrays, a vectorized matrix array, a
// loose 3 x 3 matrix, a comparison sampler, plain samplers and a block with a struct array.
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4_Bones[8];
uniform highp mat3 _Normals3x3;
uniform highp vec4 _Offsets[3];
uniform highp float _Scale;
uniform mediump ivec2 _Steps;
uniform highp uvec3 _Mask;
uniform bool _Flip;
struct LightData
{
    highp vec4 position;
    mediump vec4 color;
};
layout(std140) uniform Lights
{
    highp vec4 _Ambient;
    LightData L[4];
};
in highp vec4 in_POSITION0;
out highp vec4 vs_COLOR0;
void main()
{
    highp vec4 p = hlslcc_mtx4x4_Bones[0] * in_POSITION0.x + hlslcc_mtx4x4_Bones[7] * in_POSITION0.y;
    p.xyz += _Normals3x3 * p.xyz + _Offsets[2].xyz * _Scale;
    p.x += float(_Steps.y) + float(_Mask.z) + (_Flip ? 1.0 : 0.0);
    gl_Position = p;
    vs_COLOR0 = _Ambient + L[0].color + L[3].position;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2DShadow hlslcc_zcmp_ShadowMap;
uniform lowp sampler2D _First;
uniform lowp sampler2D _Second;
in highp vec4 vs_COLOR0;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp float shadow = texture(hlslcc_zcmp_ShadowMap, vs_COLOR0.xyz);
    SV_Target0 = texture(_First, vs_COLOR0.xy) * texture(_Second, vs_COLOR0.zw) * shadow;
}
#endif
