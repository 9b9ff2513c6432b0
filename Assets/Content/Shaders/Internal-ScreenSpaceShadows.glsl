#version 300 es
// The screen-space collection of a directional light's cascaded shadow map: a full-screen quad
// whose pixels find the surface the camera depth texture holds, pick the cascade that covers it
// and write the light's shadow term (1 lit, 1 - strength in shadow, faded toward 1 at the shadow
// distance) into every channel. The quad's second texture coordinate is the pixel's ray to the
// far plane in view space (looking along +z), so the surface lies at the ray times its linear
// depth; what is the same across the quad (the rays' depth, since all four end on the far plane,
// and the camera's offset from the fade sphere's centre) is passed flat, since a software
// rasterizer interpolates every other value for every pixel. INVERSE_PROJECTION instead inverts
// the camera's own projection per pixel, for projections the ray cannot follow.
// SHADOWS_SPLIT_SPHERES picks cascades by their bounding spheres (a stable fit) rather than by view
// depth, SHADOWS_SINGLE_CASCADE reads the first only; PCF_SOFT averages a 3 x 3 block of
// comparisons instead of one.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
uniform highp sampler2D _CameraDepthTexture;
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
in highp vec3 in_TEXCOORD1;
out highp vec2 vs_TEXCOORD0;
#ifdef INVERSE_PROJECTION
out highp vec3 vs_TEXCOORD1;
#else
uniform highp mat4 zelko_CameraToWorld;
uniform highp mat4 zelko_WorldToShadow0;
uniform highp vec4 zelko_ShadowFadeCenterAndType;
flat out highp float vs_TEXCOORD1;
out highp vec3 vs_TEXCOORD2;
out highp vec3 vs_TEXCOORD3;
flat out highp vec3 vs_TEXCOORD4;
flat out highp vec3 vs_TEXCOORD5;
#endif
void main()
{
    gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0);
    // In texels of the depth texture, so that the pixel reads its own texel with no filtering.
    vs_TEXCOORD0 = in_TEXCOORD0.xy * vec2(textureSize(_CameraDepthTexture, 0));
#ifdef INVERSE_PROJECTION
    vs_TEXCOORD1 = in_TEXCOORD1;
#else
    // Every corner's ray ends on the far plane, so its depth along the view is the same at all four.
    vs_TEXCOORD1 = in_TEXCOORD1.z;
    // The surface is the camera's position plus the ray times the linear depth, and the world and
    // the (orthographic) first cascade's map are affine in it: both follow from the ray alone,
    // interpolated across the quad, rather than from two matrices applied per pixel.
    vs_TEXCOORD2 = (zelko_CameraToWorld * vec4(in_TEXCOORD1, 0.0)).xyz;
    vs_TEXCOORD3 = (zelko_WorldToShadow0 * vec4(vs_TEXCOORD2, 0.0)).xyz;
    vs_TEXCOORD4 = (zelko_WorldToShadow0 * zelko_CameraToWorld[3]).xyz;
    vs_TEXCOORD5 = zelko_CameraToWorld[3].xyz - zelko_ShadowFadeCenterAndType.xyz;
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 zelko_CameraToWorld;
#ifdef INVERSE_PROJECTION
uniform highp mat4 zelko_CameraInvProjection;
#endif
uniform highp mat4 zelko_WorldToShadow0;
uniform highp mat4 zelko_WorldToShadow1;
uniform highp mat4 zelko_WorldToShadow2;
uniform highp mat4 zelko_WorldToShadow3;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 zelko_ShadowSplitSpheres0;
uniform highp vec4 zelko_ShadowSplitSpheres1;
uniform highp vec4 zelko_ShadowSplitSpheres2;
uniform highp vec4 zelko_ShadowSplitSpheres3;
uniform highp vec4 zelko_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
uniform highp vec4 zelko_ShadowFadeCenterAndType;
in highp vec2 vs_TEXCOORD0;
#ifdef INVERSE_PROJECTION
in highp vec3 vs_TEXCOORD1;
#else
flat in highp float vs_TEXCOORD1;
in highp vec3 vs_TEXCOORD2;
in highp vec3 vs_TEXCOORD3;
flat in highp vec3 vs_TEXCOORD4;
flat in highp vec3 vs_TEXCOORD5;
#endif
layout(location = 0) out lowp vec4 SV_Target0;

// The camera depth texture's value at the pixel: its own texel, read without filtering.
float PixelDepth()
{
    return texelFetch(_CameraDepthTexture, ivec2(vs_TEXCOORD0), 0).r;
}

#ifdef INVERSE_PROJECTION
// The surface in view space along +z.
vec3 ViewPosition(float depth)
{
    vec2 uv = vs_TEXCOORD0 / vec2(textureSize(_CameraDepthTexture, 0));
    vec4 clip = vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec4 view = zelko_CameraInvProjection * clip;
    view.xyz /= view.w;
    return vec3(view.xy, -view.z);
}
#endif

// One weight per cascade, the one that covers the point 1 and the others 0; all 0 beyond the last.
vec4 CascadeWeights(vec3 world, float viewDepth)
{
#ifdef SHADOWS_SINGLE_CASCADE
    return vec4(viewDepth < _LightSplitsFar.x ? 1.0 : 0.0, 0.0, 0.0, 0.0);
#elif defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = world - zelko_ShadowSplitSpheres0.xyz;
    vec3 d1 = world - zelko_ShadowSplitSpheres1.xyz;
    vec3 d2 = world - zelko_ShadowSplitSpheres2.xyz;
    vec3 d3 = world - zelko_ShadowSplitSpheres3.xyz;
    vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), zelko_ShadowSplitSqRadii));
    // The spheres grow outward: a point belongs to the first that holds it.
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    return inside;
#else
    vec4 z = vec4(viewDepth);
    return vec4(greaterThanEqual(z, _LightSplitsNear)) * vec4(lessThan(z, _LightSplitsFar));
#endif
}

float SampleShadow(vec3 coord)
{
#ifdef PCF_SOFT
    vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0));
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += texture(_ShadowMapTexture, vec3(coord.xy + vec2(float(x), float(y)) * texel, coord.z));
    return sum / 9.0;
#else
    return texture(_ShadowMapTexture, coord);
#endif
}

void main()
{
    float depth = PixelDepth();
#ifdef INVERSE_PROJECTION
    vec3 view = ViewPosition(depth);
    float viewDepth = view.z;
    vec3 world = (zelko_CameraToWorld * vec4(view, 1.0)).xyz;
    vec3 fromFadeCenter = world - zelko_ShadowFadeCenterAndType.xyz;
#else
    float linearDepth = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    float viewDepth = vs_TEXCOORD1 * linearDepth;
    vec3 world = zelko_CameraToWorld[3].xyz + vs_TEXCOORD2 * linearDepth;
    vec3 fromFadeCenter = vs_TEXCOORD5 + vs_TEXCOORD2 * linearDepth;
#endif
    vec4 weights = CascadeWeights(world, viewDepth);
#if defined(SHADOWS_SINGLE_CASCADE) && !defined(INVERSE_PROJECTION)
    // One cascade: its map coordinate from the interpolated ray, the other three weigh nothing.
    vec3 coord = (vs_TEXCOORD4 + vs_TEXCOORD3 * linearDepth) * weights.x;
#elif defined(SHADOWS_SINGLE_CASCADE)
    vec3 coord = (zelko_WorldToShadow0 * vec4(world, 1.0)).xyz * weights.x;
#else
    vec4 point = vec4(world, 1.0);
    vec3 coord = (zelko_WorldToShadow0 * point).xyz * weights.x + (zelko_WorldToShadow1 * point).xyz * weights.y +
                 (zelko_WorldToShadow2 * point).xyz * weights.z + (zelko_WorldToShadow3 * point).xyz * weights.w;
#endif
    float covered = dot(weights, vec4(1.0));
    float shadow = covered > 0.0 ? mix(_LightShadowData.x, 1.0, SampleShadow(coord)) : 1.0;
    float fadeDistance = zelko_ShadowFadeCenterAndType.w > 0.0 ? length(fromFadeCenter) : viewDepth;
    shadow = clamp(shadow + clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    SV_Target0 = vec4(shadow);
}
#endif
