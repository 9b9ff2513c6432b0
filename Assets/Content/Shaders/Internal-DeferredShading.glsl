#version 300 es
// The deferred lights and the decode of the light buffer.
// LIGHT_PASS: one light over the pixels its volume covers (a quad over the light's screen
//   rectangle when _LightAsQuad is 1, else its sphere or pyramid mesh): the pixel's surface is
//   rebuilt from the camera depth texture along its view ray and read from the G-buffer (albedo,
//   highlight strength and smoothness, normal), then lit as the lit shader lights it: Lambert and a
//   Blinn-Phong highlight, a point or spot light attenuated by _LightTextureB0 at the squared
//   distance over the squared range, a spot also by its cookie through zelko_WorldToLight; shadowed
//   by the screen-space shadow texture (SHADOWS_SCREEN), the spot's depth map (SHADOWS_DEPTH) or the
//   point light's depth cube map (SHADOWS_CUBE, the point's depth along the face's axis). A
//   low-dynamic-range light buffer holds 2^-light and the light multiplies into it (2^-term);
//   ZELKO_HDR_ON adds the term.
// FINAL_PASS: the light buffer decoded into the camera's target (-log2 of it).
// PREPASS (with LIGHT_PASS): the light pre-pass form of the light: the normal and smoothness come
//   from "_CameraNormalsTexture", and the buffer sums the diffuse light (rgb) and the highlight
//   weighed by the light's brightness (a), 2^-light in low dynamic range.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
out highp vec4 vs_TEXCOORD0;
#ifdef LIGHT_PASS
uniform highp mat4 zelko_MatrixV;
uniform highp vec4 _ProjectionParams;
uniform highp float _LightAsQuad;
in highp vec3 in_TEXCOORD1;
out highp vec3 vs_TEXCOORD1;
#endif
void main()
{
    highp vec4 world = zelko_ObjectToWorld * in_POSITION0;
    gl_Position = zelko_MatrixVP * world;
    // The pixel's place in the targets, over w: the quad carries it, a volume's vertex gives it
    // from its clip position (upside down where the projection is, _ProjectionParams.x -1).
    vs_TEXCOORD0 = vec4(in_TEXCOORD0.xy, 0.0, 1.0);
#ifdef LIGHT_PASS
    if (_LightAsQuad < 0.5)
        vs_TEXCOORD0 = vec4((gl_Position.xy * vec2(1.0, _ProjectionParams.x) + gl_Position.w) * 0.5, 0.0, gl_Position.w);
    // The view ray looking along +z: the quad carries its corner's ray to the far plane, a
    // volume's vertex gives its own.
    vec3 volumeRay = (zelko_MatrixV * world).xyz * vec3(1.0, 1.0, -1.0);
    vs_TEXCOORD1 = mix(volumeRay, in_TEXCOORD1, _LightAsQuad);
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
in highp vec4 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;
#ifdef LIGHT_PASS
in highp vec3 vs_TEXCOORD1;
uniform highp sampler2D _CameraDepthTexture;
#ifdef PREPASS
uniform highp sampler2D _CameraNormalsTexture;
#else
uniform lowp sampler2D _CameraGBufferTexture0;
uniform lowp sampler2D _CameraGBufferTexture1;
uniform highp sampler2D _CameraGBufferTexture2;
#endif
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 zelko_CameraToWorld;
uniform highp vec3 _WorldSpaceCameraPos;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp sampler2D _LightTextureB0;
#ifdef SPOT
uniform highp mat4 zelko_WorldToLight;
uniform lowp sampler2D _LightTexture0;
#endif
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 zelko_WorldToShadow0;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCubeShadow _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightProjectionParams;
#endif
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
uniform highp vec4 _LightShadowData;
uniform highp vec4 zelko_ShadowFadeCenterAndType;
#endif

void main()
{
    vec2 uv = vs_TEXCOORD0.xy / vs_TEXCOORD0.w;
    vec3 ray = vs_TEXCOORD1 * (_ProjectionParams.z / vs_TEXCOORD1.z);
    float depth = texture(_CameraDepthTexture, uv).r;
    vec3 view = ray * (1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y));
    vec3 world = (zelko_CameraToWorld * vec4(view, 1.0)).xyz;

#ifdef PREPASS
    vec4 normalAndSmoothness = texture(_CameraNormalsTexture, uv);
    vec3 albedo = vec3(1.0);
    vec4 specular = vec4(normalAndSmoothness.a);
    vec3 n = normalize(normalAndSmoothness.xyz * 2.0 - 1.0);
#else
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec4 specular = texture(_CameraGBufferTexture1, uv);
    vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
#endif

    float attenuation = 1.0;
#ifdef DIRECTIONAL
    vec3 l = -_LightDir.xyz;
#else
    vec3 toLight = _LightPos.xyz - world;
    vec3 l = normalize(toLight);
    attenuation = texture(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w)).r;
#ifdef SPOT
    vec4 cookieCoord = zelko_WorldToLight * vec4(world, 1.0);
    attenuation *= cookieCoord.w > 0.0 ? texture(_LightTexture0, cookieCoord.xy / cookieCoord.w).a : 0.0;
#endif
#endif
#if defined(SHADOWS_SCREEN)
    attenuation *= texture(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
#ifdef SHADOWS_DEPTH
    float lit = textureProj(_ShadowMapTexture, zelko_WorldToShadow0 * vec4(world, 1.0));
#else
    vec3 fromLight = world - _LightPositionRange.xyz;
    vec3 extent = abs(fromLight);
    float axisDistance = max(extent.x, max(extent.y, extent.z));
    float lit = texture(_ShadowMapTexture, vec4(fromLight, _LightProjectionParams.y / axisDistance - _LightProjectionParams.x));
#endif
    float fadeDistance = zelko_ShadowFadeCenterAndType.w > 0.0 ? length(world - zelko_ShadowFadeCenterAndType.xyz) : view.z;
    attenuation *= clamp(mix(_LightShadowData.x, 1.0, lit) + clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
#endif

    vec3 v = normalize(_WorldSpaceCameraPos - world);
    float diffuse = max(dot(n, l), 0.0);
    float glossiness = specular.a;
    float highlight = diffuse > 0.0 ? pow(max(dot(n, normalize(l + v)), 0.0), exp2(10.0 * glossiness + 1.0)) * specular.r : 0.0;
#ifdef PREPASS
    vec4 sum = vec4(diffuse * _LightColor.rgb, highlight * dot(_LightColor.rgb, vec3(0.22, 0.707, 0.071))) * attenuation;
#ifdef ZELKO_HDR_ON
    SV_Target0 = sum;
#else
    SV_Target0 = exp2(-sum);
#endif
#else
    vec3 term = (albedo * diffuse + vec3(highlight)) * _LightColor.rgb * attenuation;
#ifdef ZELKO_HDR_ON
    SV_Target0 = vec4(term, 0.0);
#else
    SV_Target0 = vec4(exp2(-term), 1.0);
#endif
#endif
}
#endif
#ifdef FINAL_PASS
uniform highp sampler2D _LightBuffer;
void main()
{
    vec2 uv = vs_TEXCOORD0.xy;
    SV_Target0 = vec4(-log2(max(texture(_LightBuffer, uv).rgb, vec3(1.0e-6))), 1.0);
}
#endif
#endif
