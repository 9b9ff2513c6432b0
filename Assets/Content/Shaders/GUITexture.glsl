#version 300 es
// The GUI's texture shaders, one text for all: the texture times the vertex colour. Defined by
// the shader that uses it: GUI_CLIP multiplies the alpha by the clip texture's (looked up by the
// vertex position in view space through zelko_GUIClipTextureMatrix: the GUI places its text by
// the view matrix, its textures by none); GUI_TEXT takes only the alpha of
// _MainTex (a glyph texture); GUI_MANUAL_SRGB brings the texture's colour from linear to sRGB
// when _ManualTex2SRGB asks for it (a linear texture drawn where the target does not convert);
// GUI_ROUNDED_RECT multiplies the alpha by the coverage of a rectangle with rounded corners and
// borders: _Rect is (x, y, width, height) in the GUI's pixels, _CornerRadiuses (top left, top
// right, bottom right, bottom left), _BorderWidths (left, top, right, bottom); no border width
// draws it filled.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
uniform highp vec4 _MainTex_ST;
#ifdef GUI_CLIP
uniform highp mat4 zelko_MatrixV;
uniform highp mat4 zelko_GUIClipTextureMatrix;
out highp vec2 vs_TEXCOORD1;
#endif
#ifdef GUI_ROUNDED_RECT
out highp vec2 vs_TEXCOORD2;
#endif
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
void main()
{
    highp vec4 world = zelko_ObjectToWorld * in_POSITION0;
    gl_Position = zelko_MatrixVP * world;
    vs_COLOR0 = in_COLOR0;
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
#ifdef GUI_CLIP
    vs_TEXCOORD1 = (zelko_GUIClipTextureMatrix * (zelko_MatrixV * world)).xy;
#endif
#ifdef GUI_ROUNDED_RECT
    vs_TEXCOORD2 = in_POSITION0.xy;
#endif
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
#ifdef GUI_CLIP
uniform lowp sampler2D _GUIClipTexture;
in highp vec2 vs_TEXCOORD1;
#endif
#ifdef GUI_MANUAL_SRGB
uniform mediump float _ManualTex2SRGB;
#endif
in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
layout(location = 0) out lowp vec4 SV_Target0;
#ifdef GUI_ROUNDED_RECT
uniform highp vec4 _Rect;
uniform highp vec4 _BorderWidths;
uniform highp vec4 _CornerRadiuses;
in highp vec2 vs_TEXCOORD2;

// Signed distance from p to a box of the half size centred on the origin whose corners are
// rounded by the radius of p's quadrant.
highp float RoundedBoxDistance(highp vec2 p, highp vec2 halfSize, highp vec4 radiuses)
{
    highp float radius = p.x < 0.0 ? (p.y < 0.0 ? radiuses.x : radiuses.w) : (p.y < 0.0 ? radiuses.y : radiuses.z);
    radius = min(radius, min(halfSize.x, halfSize.y));
    highp vec2 q = abs(p) - halfSize + vec2(radius);
    return min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - radius;
}

highp float RoundedRectCoverage()
{
    highp vec2 halfSize = 0.5 * _Rect.zw;
    highp vec2 p = vs_TEXCOORD2 - (_Rect.xy + halfSize);
    highp float outer = clamp(0.5 - RoundedBoxDistance(p, halfSize, _CornerRadiuses), 0.0, 1.0);
    if (dot(_BorderWidths, vec4(1.0)) <= 0.0)
        return outer;
    // The inside of the border: the rectangle less the widths, its radiuses less the widths.
    highp vec2 innerHalf = max(halfSize - 0.5 * (_BorderWidths.xy + _BorderWidths.zw), vec2(0.0));
    highp vec2 innerCentre = 0.5 * (_BorderWidths.xy - _BorderWidths.zw);
    highp vec4 innerRadiuses = max(_CornerRadiuses - vec4(max(_BorderWidths.x, _BorderWidths.y), max(_BorderWidths.z, _BorderWidths.y),
                                                          max(_BorderWidths.z, _BorderWidths.w), max(_BorderWidths.x, _BorderWidths.w)), vec4(0.0));
    highp float inner = clamp(0.5 - RoundedBoxDistance(p - innerCentre, innerHalf, innerRadiuses), 0.0, 1.0);
    return outer * (1.0 - inner);
}
#endif
void main()
{
#ifdef GUI_TEXT
    lowp vec4 colour = vec4(vs_COLOR0.rgb, vs_COLOR0.a * texture(_MainTex, vs_TEXCOORD0).a);
#else
    mediump vec4 colour = texture(_MainTex, vs_TEXCOORD0);
#ifdef GUI_MANUAL_SRGB
    if (_ManualTex2SRGB > 0.5)
        colour.rgb = pow(max(colour.rgb, vec3(0.0)), vec3(1.0 / 2.2));
#endif
    colour *= vs_COLOR0;
#endif
#ifdef GUI_ROUNDED_RECT
    colour.a *= RoundedRectCoverage();
#endif
#ifdef GUI_CLIP
    colour.a *= texture(_GUIClipTexture, vs_TEXCOORD1).a;
#endif
    SV_Target0 = colour;
}
#endif
