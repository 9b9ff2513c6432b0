#version 300 es
// The screen-space motion of a frame, in half the normalised device units a point moved since the
// last frame (x and y). OBJECT_MOTION draws an object with its last model matrix (_PreviousM, or
// the last positions in the fifth texture coordinates when _HasLastPositionData is set) and the
// camera's last view-projection; _ForceNoMotion writes no motion at all. Otherwise the quad at
// the near plane rebuilds each texel's world point from the camera's depth texture and the ray to
// the far plane, and measures the camera's own motion; WRITE_DEPTH also writes that depth, for a
// motion texture with a depth buffer of its own that the objects then test against.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
in highp vec4 in_POSITION0;
#ifdef OBJECT_MOTION
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
uniform highp mat4 _PreviousM;
uniform highp float _HasLastPositionData;
uniform highp float _MotionVectorDepthBias;
in highp vec3 in_TEXCOORD4;
out highp vec4 vs_TEXCOORD0;
out highp vec4 vs_TEXCOORD1;
#else
in highp vec2 in_TEXCOORD0;
in highp vec3 in_TEXCOORD1;
out highp vec2 vs_TEXCOORD0;
out highp vec3 vs_TEXCOORD1;
#endif
void main()
{
    highp vec4 world = zelko_ObjectToWorld * in_POSITION0;
#ifdef OBJECT_MOTION
    highp vec4 last = _HasLastPositionData > 0.5 ? vec4(in_TEXCOORD4, 1.0) : in_POSITION0;
    vs_TEXCOORD0 = _NonJitteredVP * world;
    vs_TEXCOORD1 = _PreviousVP * (_PreviousM * last);
    highp vec4 clip = zelko_MatrixVP * world;
    clip.z += _MotionVectorDepthBias * clip.w;
    gl_Position = clip;
#else
    vs_TEXCOORD0 = in_TEXCOORD0;
    vs_TEXCOORD1 = in_TEXCOORD1;
    gl_Position = zelko_MatrixVP * world;
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
#ifdef OBJECT_MOTION
uniform highp float _ForceNoMotion;
in highp vec4 vs_TEXCOORD0;
in highp vec4 vs_TEXCOORD1;
#else
uniform highp mat4 zelko_CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
uniform highp sampler2D _CameraDepthTexture;
in highp vec2 vs_TEXCOORD0;
in highp vec3 vs_TEXCOORD1;
#endif
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
#ifdef OBJECT_MOTION
    if (_ForceNoMotion > 0.5)
    {
        SV_Target0 = vec4(0.0);
        return;
    }
    highp vec4 now = vs_TEXCOORD0;
    highp vec4 before = vs_TEXCOORD1;
#else
    highp float depth = texture(_CameraDepthTexture, vs_TEXCOORD0).r;
#ifdef WRITE_DEPTH
    gl_FragDepth = depth;
#endif
    // The ray reaches the far plane: the linear depth over the far plane scales it to the point.
    highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec4 world = zelko_CameraToWorld * vec4(vs_TEXCOORD1 * linear01, 1.0);
    highp vec4 now = _NonJitteredVP * world;
    highp vec4 before = _PreviousVP * world;
#endif
    highp vec2 motion = (now.xy / now.w - before.xy / before.w) * 0.5;
    SV_Target0 = vec4(motion, 0.0, 1.0);
}
#endif
