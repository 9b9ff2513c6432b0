#version 300 es
// The one lit shader, one text for its three passes (the pass defines which):
// FORWARD_BASE: the albedo texture times _Color, lit by the main light (_WorldSpaceLightPos0, a
//   direction; _LightColor0) with a Blinn-Phong highlight whose sharpness and strength grow with
//   _Glossiness, by the ambient and probe light of the object's seven spherical-harmonics vectors
//   and, with VERTEXLIGHT_ON, by up to four point lights evaluated per vertex; plus the reflection
//   of its two reflection probes (zelko_SpecCube0 and 1), which the black default cube makes 0.
//   A rough material whose reflection would only add a few percent of the probe's blurriest mips
//   turns it off with the keyword NO_PROBE_REFLECTION: a software rasterizer runs the cube read,
//   the box projection and the decode for every pixel whatever the weight (on llvmpipe over a
//   quarter of the level's frame), and a phone's GPU spends its texture rate on it the same way.
// FORWARD_ADD: one point or spot light per pixel (_WorldSpaceLightPos0 its position), attenuated
//   by _LightTexture0 at the squared distance the light's matrix gives; added to the base pass.
// VERTEX_LIT: the vertex-lit path, the device's eight lights in view space evaluated per vertex.
// DEFERRED: the surface into the four G-buffer targets the deferred lights read: albedo (RT0), the
//   highlight's strength and the smoothness (RT1), the world normal packed into 0-1 (RT2) and the
//   ambient and probe light (RT3), which a low-dynamic-range camera keeps as 2^-light so that the
//   lights multiply into it.
// The per-pixel light of the base and additive passes is shadowed by its light's shadow term:
// SHADOWS_SCREEN reads it from the screen-space texture the shadow collector made (at the pixel's
// place on screen), SHADOWS_DEPTH compares the light's own depth map (a spot's, or the sun's where
// the tier collects no cascades) at the point's coordinate through zelko_WorldToShadow0 and
// SHADOWS_CUBE the point light's depth cube map; the last two weaken the shadow by the light's
// strength and fade it out toward the shadow distance (_LightShadowData) themselves. The depth
// map's coordinate is an affine (the sun's) or projective (a spot's) function of the world point,
// so its homogeneous form is made per vertex and the interpolated value divided per pixel
// (textureProj) is the per-pixel product exactly; the fade's distance from the sphere's centre is
// not affine and stays per pixel.
// A material on flat faces (a box's floor or wall, one normal a face) turns on FLAT_FACES: its
// normal is the same across a face, so it is passed flat (no interpolation, no normalizing per
// pixel), and the spherical harmonics, which depend on the normal alone, are exact evaluated once a
// vertex, as are the normal's dot products with the sun's direction and with the vector to the
// camera (the camera's height over the face's plane is the same at every point of it).
// What a draw makes constant (the highlight's exponent, the main light's direction) is worked out
// once a vertex and passed flat, and the screen-space shadow term is the collector's own texel,
// fetched unfiltered: a software rasterizer would otherwise redo each for every pixel.
// Colours and light terms are mediump, which a phone's GPU runs at half the cost; positions,
// directions toward the camera and the probes' box projection stay highp, since a world position
// of a few tens of metres loses centimetres at medium precision.
// The shader is opaque: the base and vertex-lit passes leave the target's alpha 1 whatever the
// albedo's alpha (a texture's clear parts must not make the frame see-through where it draws), and
// the additive pass adds no alpha.
// Both stages' (the vertices evaluate the harmonics with FLAT_FACES, the pixels otherwise); on
// OpenGL ES a stage that does not use them drops them.
precision highp float;
#if defined(FORWARD_BASE) || defined(DEFERRED)
uniform mediump vec4 zelko_SHAr;
uniform mediump vec4 zelko_SHAg;
uniform mediump vec4 zelko_SHAb;
uniform mediump vec4 zelko_SHBr;
uniform mediump vec4 zelko_SHBg;
uniform mediump vec4 zelko_SHBb;
uniform mediump vec4 zelko_SHC;
// The second-order spherical harmonics of the object at the normal (w 1).
mediump vec3 ShadeSH9(mediump vec4 normal)
{
    mediump vec3 first = vec3(dot(zelko_SHAr, normal), dot(zelko_SHAg, normal), dot(zelko_SHAb, normal));
    mediump vec4 products = normal.xyzz * normal.yzzx;
    mediump vec3 second = vec3(dot(zelko_SHBr, products), dot(zelko_SHBg, products), dot(zelko_SHBb, products));
    return max(first + second + zelko_SHC.rgb * (normal.x * normal.x - normal.y * normal.y), vec3(0.0));
}
#endif
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_WorldToObject;
uniform highp mat4 zelko_MatrixVP;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
#ifdef FLAT_FACES
flat out highp vec3 vs_TEXCOORD1;
#else
out highp vec3 vs_TEXCOORD1;
#endif
out highp vec3 vs_TEXCOORD2;
out mediump vec3 vs_COLOR0;
#ifdef SHADOWS_SCREEN
uniform highp sampler2D _ShadowMapTexture;
out highp vec3 vs_TEXCOORD3;
#endif
#if defined(FORWARD_BASE) || defined(FORWARD_ADD)
uniform mediump float _Glossiness;
flat out mediump float vs_TEXCOORD5;
#endif
#ifdef FORWARD_BASE
uniform highp vec4 _WorldSpaceLightPos0;
flat out highp vec3 vs_TEXCOORD6;
#endif
#if defined(FORWARD_BASE) && defined(FLAT_FACES)
uniform highp vec3 _WorldSpaceCameraPos;
flat out highp vec2 vs_TEXCOORD7;
#endif
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
uniform highp mat4 zelko_MatrixV;
out highp float vs_TEXCOORD4;
#endif
#ifdef SHADOWS_DEPTH
uniform highp mat4 zelko_WorldToShadow0;
out highp vec4 vs_TEXCOORD3;
#endif
#ifdef FORWARD_BASE
uniform highp vec4 zelko_4LightPosX0;
uniform highp vec4 zelko_4LightPosY0;
uniform highp vec4 zelko_4LightPosZ0;
uniform mediump vec4 zelko_4LightAtten0;
uniform mediump vec4 zelko_LightColor[8];
// The four vertex lights: Lambert over 1 / (1 + d^2 x attenuation).
mediump vec3 ShadeFourPointLights(vec3 position, vec3 normal)
{
    vec4 toLightX = zelko_4LightPosX0 - position.x;
    vec4 toLightY = zelko_4LightPosY0 - position.y;
    vec4 toLightZ = zelko_4LightPosZ0 - position.z;
    vec4 lengthSq = toLightX * toLightX + toLightY * toLightY + toLightZ * toLightZ;
    lengthSq = max(lengthSq, vec4(0.000001));
    vec4 ndotl = max(vec4(0.0), (toLightX * normal.x + toLightY * normal.y + toLightZ * normal.z) * inversesqrt(lengthSq));
    vec4 diffuse = ndotl / (1.0 + lengthSq * zelko_4LightAtten0);
    return zelko_LightColor[0].rgb * diffuse.x + zelko_LightColor[1].rgb * diffuse.y + zelko_LightColor[2].rgb * diffuse.z +
           zelko_LightColor[3].rgb * diffuse.w;
}
#endif
#ifdef VERTEX_LIT
#if !defined(SHADOWS_DEPTH) && !defined(SHADOWS_CUBE)
uniform highp mat4 zelko_MatrixV;
#endif
uniform highp vec4 zelko_LightPosition[8];
uniform mediump vec4 zelko_LightColor[8];
uniform highp vec4 zelko_LightAtten[8];
uniform highp vec4 zelko_SpotDirection[8];
uniform highp vec4 zelko_VertexLightParams;
uniform mediump vec4 glstate_lightmodel_ambient;
// The fixed-function lights in view space: a direction when w is 0, else a position whose
// attenuation is 1 / (1 + d^2 x atten.z), cut off at the range (atten.w, squared) and shaped by the
// spot cone (atten.x, atten.y against the spot direction).
vec3 ShadeVertexLights(vec3 viewPosition, vec3 viewNormal)
{
    vec3 lit = glstate_lightmodel_ambient.rgb * 2.0;
    int count = int(zelko_VertexLightParams.x);
    for (int i = 0; i < 8; ++i)
    {
        if (i >= count)
            break;
        vec3 toLight = zelko_LightPosition[i].xyz - viewPosition * zelko_LightPosition[i].w;
        float lengthSq = max(dot(toLight, toLight), 0.000001);
        toLight *= inversesqrt(lengthSq);
        float attenuation = 1.0 / (1.0 + lengthSq * zelko_LightAtten[i].z);
        if (zelko_LightPosition[i].w != 0.0 && lengthSq > zelko_LightAtten[i].w)
            attenuation = 0.0;
        float rho = max(dot(toLight, zelko_SpotDirection[i].xyz), 0.0);
        attenuation *= clamp((rho - zelko_LightAtten[i].x) * zelko_LightAtten[i].y, 0.0, 1.0);
        lit += zelko_LightColor[i].rgb * max(dot(viewNormal, toLight), 0.0) * attenuation;
    }
    return lit;
}
#endif
void main()
{
    highp vec4 world = zelko_ObjectToWorld * in_POSITION0;
    gl_Position = zelko_MatrixVP * world;
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    // Normals go to world space by the inverse transpose: the row vector times the inverse.
    vs_TEXCOORD1 = normalize((vec4(in_NORMAL0, 0.0) * zelko_WorldToObject).xyz);
    vs_TEXCOORD2 = world.xyz;
    vs_COLOR0 = vec3(0.0);
#ifdef SHADOWS_SCREEN
    // The collector's texel under the pixel, times w: the pixel divides by its interpolated w.
    vs_TEXCOORD3 = vec3((gl_Position.xy + gl_Position.w) * 0.5 * vec2(textureSize(_ShadowMapTexture, 0)), gl_Position.w);
#endif
#if defined(FORWARD_BASE) || defined(FORWARD_ADD)
    // The highlight's x^e (e = 2^(10 gloss + 1)) is taken as exp2(k (x - 1)), one transcendental a
    // pixel for pow's two: k is e + 0.7 in base 2, which halves the plain exponent's largest error
    // (under 0.035 of the highlight from e = 4 up, less the sharper it is).
    vs_TEXCOORD5 = (exp2(10.0 * _Glossiness + 1.0) + 0.7) * 1.442695;
#endif
#ifdef FORWARD_BASE
    vs_TEXCOORD6 = normalize(_WorldSpaceLightPos0.xyz);
#endif
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
    vs_TEXCOORD4 = -(zelko_MatrixV * world).z;
#endif
#ifdef SHADOWS_DEPTH
    vs_TEXCOORD3 = zelko_WorldToShadow0 * world;
#endif
#if defined(FORWARD_BASE) && defined(VERTEXLIGHT_ON)
    vs_COLOR0 = ShadeFourPointLights(world.xyz, vs_TEXCOORD1);
#endif
#if defined(FORWARD_BASE) && defined(FLAT_FACES)
    vs_COLOR0 += ShadeSH9(vec4(vs_TEXCOORD1, 1.0));
    // On a flat face both the light's and the camera's distance along the normal are the face's own.
    vs_TEXCOORD7 = vec2(dot(vs_TEXCOORD1, vs_TEXCOORD6), dot(vs_TEXCOORD1, _WorldSpaceCameraPos - world.xyz));
#endif
#ifdef VERTEX_LIT
    vs_COLOR0 = ShadeVertexLights((zelko_MatrixV * world).xyz, normalize((zelko_MatrixV * vec4(vs_TEXCOORD1, 0.0)).xyz));
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _MainTex;
uniform mediump vec4 _Color;
uniform mediump float _Glossiness;
uniform highp vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
uniform highp vec3 _WorldSpaceCameraPos;
in highp vec2 vs_TEXCOORD0;
#ifdef FLAT_FACES
flat in highp vec3 vs_TEXCOORD1;
#else
in highp vec3 vs_TEXCOORD1;
#endif
in highp vec3 vs_TEXCOORD2;
in mediump vec3 vs_COLOR0;
#if defined(FORWARD_BASE) || defined(FORWARD_ADD)
flat in mediump float vs_TEXCOORD5;
#endif
#ifdef FORWARD_BASE
flat in highp vec3 vs_TEXCOORD6;
#endif
#if defined(FORWARD_BASE) && defined(FLAT_FACES)
flat in highp vec2 vs_TEXCOORD7;
#endif
layout(location = 0) out lowp vec4 SV_Target0;
#ifdef DEFERRED
layout(location = 1) out lowp vec4 SV_Target1;
layout(location = 2) out highp vec4 SV_Target2;
layout(location = 3) out highp vec4 SV_Target3;
#endif
#ifdef FORWARD_ADD
uniform highp mat4 zelko_WorldToLight;
uniform lowp sampler2D _LightTexture0;
#endif
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
in highp vec3 vs_TEXCOORD3;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
in highp vec4 vs_TEXCOORD3;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCubeShadow _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightProjectionParams;
#endif
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
uniform highp vec4 _LightShadowData;
uniform highp vec4 zelko_ShadowFadeCenterAndType;
in highp float vs_TEXCOORD4;
#endif
// The light's shadow term at the fragment: 1 lit, down to 1 - strength in full shadow.
mediump float LightShadow()
{
#if defined(SHADOWS_SCREEN)
    return texelFetch(_ShadowMapTexture, ivec2(vs_TEXCOORD3.xy / vs_TEXCOORD3.z), 0).r;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
#ifdef SHADOWS_DEPTH
    float lit = textureProj(_ShadowMapTexture, vs_TEXCOORD3);
#else
    // The cube face's depth of the point: its distance along the face's axis through the face
    // projection (_LightProjectionParams.xy).
    vec3 toPoint = vs_TEXCOORD2 - _LightPositionRange.xyz;
    vec3 extent = abs(toPoint);
    float axisDistance = max(extent.x, max(extent.y, extent.z));
    float lit = texture(_ShadowMapTexture, vec4(toPoint, _LightProjectionParams.y / axisDistance - _LightProjectionParams.x));
#endif
    float fadeDistance = zelko_ShadowFadeCenterAndType.w > 0.0 ? length(vs_TEXCOORD2 - zelko_ShadowFadeCenterAndType.xyz) : vs_TEXCOORD4;
    return clamp(mix(_LightShadowData.x, 1.0, lit) + clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
#else
    return 1.0;
#endif
}
#ifdef FORWARD_BASE
uniform highp samplerCube zelko_SpecCube0;
uniform highp samplerCube zelko_SpecCube1;
uniform mediump vec4 zelko_SpecCube0_HDR;
uniform mediump vec4 zelko_SpecCube1_HDR;
uniform highp vec4 zelko_SpecCube0_BoxMin;
uniform highp vec4 zelko_SpecCube0_BoxMax;
uniform highp vec4 zelko_SpecCube0_ProbePosition;
uniform highp vec4 zelko_SpecCube1_BoxMin;
uniform highp vec4 zelko_SpecCube1_BoxMax;
uniform highp vec4 zelko_SpecCube1_ProbePosition;
// A probe sample decoded by its HDR vector: x times alpha^y for an alpha-encoded range (w 1),
// else x times the colour.
mediump vec3 DecodeProbe(mediump vec4 data, mediump vec4 decode)
{
    mediump float alpha = decode.w * (data.a - 1.0) + 1.0;
    return decode.x * pow(alpha, decode.y) * data.rgb;
}
// The reflected direction seen from the probe's centre, where the ray leaves the probe's box
// (box projection, when the probe position's w is above 0).
vec3 ProbeDirection(vec3 r, vec4 probePosition, vec4 boxMin, vec4 boxMax)
{
    if (probePosition.w <= 0.0)
        return r;
    vec3 far = mix(boxMin.xyz, boxMax.xyz, step(vec3(0.0), r));
    vec3 along = (far - vs_TEXCOORD2) / r;
    float exit = min(min(along.x, along.y), along.z);
    return vs_TEXCOORD2 + r * exit - probePosition.xyz;
}
// The object's two probes along the reflected view, blended by the first one's weight, sharper
// and stronger with _Glossiness: a mirror at 1, nothing at 0. The second probe is read only when
// the first does not hold the whole weight (most objects sit inside one probe alone), which a GPU
// skips as one branch for the whole draw.
mediump vec3 ProbeReflection(vec3 n)
{
    vec3 v = normalize(_WorldSpaceCameraPos - vs_TEXCOORD2);
    vec3 r = reflect(-v, n);
    mediump float mip = (1.0 - _Glossiness) * 6.0;
    mediump vec3 reflected = DecodeProbe(textureLod(zelko_SpecCube0, ProbeDirection(r, zelko_SpecCube0_ProbePosition, zelko_SpecCube0_BoxMin, zelko_SpecCube0_BoxMax), mip),
                                         zelko_SpecCube0_HDR);
    if (zelko_SpecCube0_BoxMin.w < 1.0)
    {
        mediump vec3 second = DecodeProbe(textureLod(zelko_SpecCube1, ProbeDirection(r, zelko_SpecCube1_ProbePosition, zelko_SpecCube1_BoxMin, zelko_SpecCube1_BoxMax), mip),
                                          zelko_SpecCube1_HDR);
        reflected = mix(second, reflected, zelko_SpecCube0_BoxMin.w);
    }
    return reflected * (_Glossiness * _Glossiness);
}
#endif
#if defined(FORWARD_BASE) || defined(FORWARD_ADD)
// Lambert and the highlight of one light of direction l and colour c, given the normal's dot
// products with l and with the vector to the camera. The half vector's n.h is worked from dot
// products alone: with v the unit vector to the camera, |l + v|^2 = 2 + 2 l.v, so neither v nor the
// half vector is normalized as a vector.
mediump vec3 ShadeLight(mediump vec3 albedo, float ndotl, float ndotToCamera, vec3 l, mediump vec3 c)
{
    vec3 toCamera = _WorldSpaceCameraPos - vs_TEXCOORD2;
    float toCameraInverse = inversesqrt(dot(toCamera, toCamera));
    float ndoth = (ndotl + ndotToCamera * toCameraInverse) * inversesqrt(2.0 + 2.0 * dot(l, toCamera) * toCameraInverse);
    mediump float diffuse = max(ndotl, 0.0);
    mediump float specular = diffuse > 0.0 ? exp2(vs_TEXCOORD5 * (max(ndoth, 0.0) - 1.0)) * _Glossiness : 0.0;
    return albedo * c * diffuse + c * specular;
}
mediump vec3 ShadeLight(mediump vec3 albedo, vec3 n, vec3 l, mediump vec3 c)
{
    return ShadeLight(albedo, dot(n, l), dot(n, _WorldSpaceCameraPos - vs_TEXCOORD2), l, c);
}
#endif
void main()
{
    mediump vec4 albedo = texture(_MainTex, vs_TEXCOORD0) * _Color;
#ifdef FLAT_FACES
    vec3 n = vs_TEXCOORD1;
#else
    vec3 n = normalize(vs_TEXCOORD1);
#endif
#ifdef FORWARD_BASE
#ifdef FLAT_FACES
    mediump vec3 ambient = vs_COLOR0;
#else
    mediump vec3 ambient = ShadeSH9(vec4(n, 1.0)) + vs_COLOR0;
#endif
#ifdef FLAT_FACES
    mediump vec3 lit = albedo.rgb * ambient + ShadeLight(albedo.rgb, vs_TEXCOORD7.x, vs_TEXCOORD7.y, vs_TEXCOORD6, _LightColor0.rgb) * LightShadow();
#else
    mediump vec3 lit = albedo.rgb * ambient + ShadeLight(albedo.rgb, n, vs_TEXCOORD6, _LightColor0.rgb) * LightShadow();
#endif
#ifndef NO_PROBE_REFLECTION
    lit += ProbeReflection(n);
#endif
    SV_Target0 = vec4(lit, 1.0);
#endif
#ifdef FORWARD_ADD
    vec3 lightCoord = (zelko_WorldToLight * vec4(vs_TEXCOORD2, 1.0)).xyz;
    mediump float attenuation = texture(_LightTexture0, vec2(dot(lightCoord, lightCoord))).r;
    vec3 l = normalize(_WorldSpaceLightPos0.xyz - vs_TEXCOORD2);
    SV_Target0 = vec4(ShadeLight(albedo.rgb, n, l, _LightColor0.rgb) * (attenuation * LightShadow()), 0.0);
#endif
#ifdef VERTEX_LIT
    SV_Target0 = vec4(albedo.rgb * vs_COLOR0, 1.0);
#endif
#ifdef DEFERRED
    mediump vec3 ambient = albedo.rgb * ShadeSH9(vec4(n, 1.0));
    SV_Target0 = vec4(albedo.rgb, 1.0);
    SV_Target1 = vec4(vec3(_Glossiness), _Glossiness);
    SV_Target2 = vec4(n * 0.5 + 0.5, 1.0);
#ifdef ZELKO_HDR_ON
    SV_Target3 = vec4(ambient, 1.0);
#else
    SV_Target3 = vec4(exp2(-ambient), 1.0);
#endif
#endif
}
#endif
