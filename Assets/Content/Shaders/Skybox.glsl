#version 300 es
// The sky drawn around a camera. SKY_FACE_* passes draw one face of the six-sided sky, each with
// its own texture's texel as it is; SKY_PROCEDURAL draws the sphere with a colour blended from
// the horizon towards the tint above and towards the ground below by the direction's height.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
in highp vec4 in_POSITION0;
#ifdef SKY_PROCEDURAL
in highp vec3 in_TEXCOORD0;
out highp vec3 vs_TEXCOORD0;
#else
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
#endif
void main()
{
    gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0);
    vs_TEXCOORD0 = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(location = 0) out highp vec4 SV_Target0;
#ifdef SKY_PROCEDURAL
uniform mediump vec4 _SkyTint;
uniform mediump vec4 _HorizonColor;
uniform mediump vec4 _GroundColor;
in highp vec3 vs_TEXCOORD0;
void main()
{
    highp float height = normalize(vs_TEXCOORD0).y;
    SV_Target0 = height >= 0.0 ? mix(_HorizonColor, _SkyTint, height) : mix(_HorizonColor, _GroundColor, -height);
}
#else
#if defined(SKY_FACE_POS_Z)
#define SKY_FACE_TEXTURE _TexPosZ
#elif defined(SKY_FACE_NEG_Z)
#define SKY_FACE_TEXTURE _TexNegZ
#elif defined(SKY_FACE_POS_X)
#define SKY_FACE_TEXTURE _TexPosX
#elif defined(SKY_FACE_NEG_X)
#define SKY_FACE_TEXTURE _TexNegX
#elif defined(SKY_FACE_POS_Y)
#define SKY_FACE_TEXTURE _TexPosY
#else
#define SKY_FACE_TEXTURE _TexNegY
#endif
uniform highp sampler2D SKY_FACE_TEXTURE;
in highp vec2 vs_TEXCOORD0;
void main()
{
    SV_Target0 = texture(SKY_FACE_TEXTURE, vs_TEXCOORD0);
}
#endif
#endif
