#version 300 es
// The depth-normals texture of a deferred camera, made from its G-buffer rather than by drawing
// the objects again: over a full-screen quad each pixel's world normal (G-buffer target 2) is
// turned into the view's and its depth (the camera depth texture) into the distance along the view
// over the far plane, and both are packed as the objects' depth-normals pass packs them: the
// normal folded into x and y by a stereographic projection, the distance split into two 8-bit
// halves in z and w. Pixels at the far plane keep the texture's clear value.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0);
    vs_TEXCOORD0 = in_TEXCOORD0.xy;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 zelko_WorldToCamera;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, vs_TEXCOORD0).r + _ZBufferParams.y);
    if (depth >= 1.0)
    {
        SV_Target0 = vec4(0.5, 0.5, 1.0, 1.0);
        return;
    }
    highp vec3 world = texture(_CameraGBufferTexture2, vs_TEXCOORD0).xyz * 2.0 - 1.0;
    // The camera matrix looks along +z; the objects' pass folds normals of a view looking along -z.
    highp vec3 n = normalize((zelko_WorldToCamera * vec4(world, 0.0)).xyz) * vec3(1.0, 1.0, -1.0);
    const highp float scale = 1.7777;
    highp vec2 folded = n.xy / (n.z + 1.0) / scale * 0.5 + 0.5;
    highp vec2 split = fract(vec2(1.0, 255.0) * depth);
    split.x -= split.y / 255.0;
    SV_Target0 = vec4(folded, split);
}
#endif
