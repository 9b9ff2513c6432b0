#version 300 es
// The realtime-GI debug views, drawn over a frame outside the camera's loop. GIDEBUG_TEXTURE_UV
// shows a GI texture on the viewport's quad: _Decode_HDR with an x above 0 scales the colour by
// x alpha^y (alpha as the w channel asks), and _ConvertToLinearSpace marks a texture of linear
// values shown in gamma colour space, which are encoded for that frame. GIDEBUG_UV1S_AS_POSITIONS
// draws a renderer's lightmap UVs as positions in _Color: the baked ones (in_TEXCOORD1 through
// zelko_LightmapST) when _StaticUV1 is set, else the realtime ones (in_TEXCOORD2 through
// zelko_DynamicLightmapST); both land where the texture view shows those UVs.
#ifdef VERTEX
uniform highp mat4 zelko_MatrixVP;
uniform highp vec4 zelko_LightmapST;
uniform highp vec4 zelko_DynamicLightmapST;
uniform highp float _StaticUV1;
in highp vec4 in_POSITION0;
#ifdef GIDEBUG_TEXTURE_UV
in highp vec2 in_TEXCOORD0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec4 st = _StaticUV1 > 0.0 ? zelko_LightmapST : zelko_DynamicLightmapST;
    gl_Position = zelko_MatrixVP * in_POSITION0;
    vs_TEXCOORD0 = in_TEXCOORD0 * st.xy + st.zw;
}
#else
in highp vec2 in_TEXCOORD1;
in highp vec2 in_TEXCOORD2;
void main()
{
    highp vec2 place = _StaticUV1 > 0.0 ? in_TEXCOORD1 * zelko_LightmapST.xy + zelko_LightmapST.zw
                                       : in_TEXCOORD2 * zelko_DynamicLightmapST.xy + zelko_DynamicLightmapST.zw;
    // The object's own depth is of no use here; reading it keeps the position input bound.
    gl_Position = zelko_MatrixVP * vec4(place, in_POSITION0.z > 0.0 ? 1.0e-4 : 0.0, 1.0);
}
#endif
#endif
#ifdef FRAGMENT
precision highp float;
layout(location = 0) out highp vec4 SV_Target0;
#ifdef GIDEBUG_TEXTURE_UV
uniform highp sampler2D _MainTex;
uniform highp vec4 _Decode_HDR;
uniform highp float _ConvertToLinearSpace;
in highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec4 texel = texture(_MainTex, vs_TEXCOORD0);
    highp vec3 colour = texel.rgb;
    if (_Decode_HDR.x > 0.0)
        colour *= _Decode_HDR.x * pow(_Decode_HDR.w * (texel.a - 1.0) + 1.0, _Decode_HDR.y);
    if (_ConvertToLinearSpace > 0.0)
        colour = pow(max(colour, vec3(0.0)), vec3(1.0 / 2.2));
    SV_Target0 = vec4(colour, 1.0);
}
#else
uniform mediump vec4 _Color;
void main()
{
    SV_Target0 = _Color;
}
#endif
#endif
