#version 300 es
// The lit shader's meta pass: what realtime GI reads of a surface, drawn into the object's lightmap
// space instead of onto the screen. zelko_MetaVertexControl picks the lightmap UVs that place a
// vertex: x the baked ones (in_TEXCOORD1 through zelko_LightmapST), y the realtime ones
// (in_TEXCOORD2 through zelko_DynamicLightmapST); the orthographic projection maps 0-1 onto the
// target. zelko_MetaFragmentControl picks what is written: x the albedo (the albedo texture times
// _Color, raised to the power 1 / boost and kept below zelko_MaxOutputValue, made linear for the
// target's sRGB write in gamma colour space, zelko_UseLinearSpace 0), y the emission, which this
// shader has none of: black.
// Covered texels carry alpha 1; the GI code dilates into the texels left at 0.
#ifdef VERTEX
uniform highp mat4 zelko_MatrixVP;
uniform highp vec4 zelko_LightmapST;
uniform highp vec4 zelko_DynamicLightmapST;
uniform highp vec4 zelko_MetaVertexControl;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
in highp vec2 in_TEXCOORD2;
out highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec2 place = zelko_MetaVertexControl.x > 0.0 ? in_TEXCOORD1 * zelko_LightmapST.xy + zelko_LightmapST.zw
                                                        : in_TEXCOORD2 * zelko_DynamicLightmapST.xy + zelko_DynamicLightmapST.zw;
    // The object's own depth is of no use here; reading it keeps the position input bound.
    gl_Position = zelko_MatrixVP * vec4(place, in_POSITION0.z > 0.0 ? 1.0e-4 : 0.0, 1.0);
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _MainTex;
uniform mediump vec4 _Color;
uniform highp vec4 zelko_MetaFragmentControl;
uniform highp float zelko_OneOverOutputBoost;
uniform highp float zelko_MaxOutputValue;
uniform highp float zelko_UseLinearSpace;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec4 result = vec4(0.0);
    if (zelko_MetaFragmentControl.x > 0.0)
    {
        highp vec3 albedo = texture(_MainTex, vs_TEXCOORD0).rgb * _Color.rgb;
        highp vec3 boosted = pow(max(albedo, vec3(0.0)), vec3(clamp(zelko_OneOverOutputBoost, 0.0, 1.0)));
        highp vec3 kept = clamp(boosted, vec3(0.0), vec3(zelko_MaxOutputValue));
        // The albedo target is written through sRGB: in gamma space the colours read are gamma
        // values already, and go to linear first so that the target holds them as they were.
        if (zelko_UseLinearSpace == 0.0)
            kept = pow(kept, vec3(2.2));
        result = vec4(kept, 1.0);
    }
    if (zelko_MetaFragmentControl.y > 0.0)
        result = vec4(0.0, 0.0, 0.0, 1.0);
    SV_Target0 = result;
}
#endif
