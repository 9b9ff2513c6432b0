#version 300 es
// A GUI rectangle with rounded corners and borders: the texture times the vertex colour, its
// alpha times the rectangle's coverage of the pixel and the clip texture's alpha. _Rect is
// (x, y, width, height) in the GUI's pixels, _CornerRadiuses (top left, top right, bottom right,
// bottom left), _BorderWidths (left, top, right, bottom); no border width draws it filled.
#ifdef VERTEX
uniform highp mat4 zelko_ObjectToWorld;
uniform highp mat4 zelko_MatrixVP;
uniform highp mat4 zelko_GUIClipTextureMatrix;
uniform highp vec4 _MainTex_ST;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 vs_COLOR0;
out highp vec2 vs_TEXCOORD0;
out highp vec2 vs_TEXCOORD1;
out highp vec2 vs_TEXCOORD2;
void main()
{
    highp vec4 world = zelko_ObjectToWorld * in_POSITION0;
    gl_Position = zelko_MatrixVP * world;
    vs_COLOR0 = in_COLOR0;
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    vs_TEXCOORD1 = (zelko_GUIClipTextureMatrix * world).xy;
    vs_TEXCOORD2 = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
uniform highp vec4 _Rect;
uniform highp vec4 _BorderWidths;
uniform highp vec4 _CornerRadiuses;
in lowp vec4 vs_COLOR0;
in highp vec2 vs_TEXCOORD0;
in highp vec2 vs_TEXCOORD1;
in highp vec2 vs_TEXCOORD2;
layout(location = 0) out lowp vec4 SV_Target0;

// Signed distance from p to a box of the half size centred on the origin whose corners are
// rounded by the radius of p's quadrant.
float RoundedBoxDistance(vec2 p, vec2 halfSize, vec4 radiuses)
{
    float radius = p.x < 0.0 ? (p.y < 0.0 ? radiuses.x : radiuses.w) : (p.y < 0.0 ? radiuses.y : radiuses.z);
    radius = min(radius, min(halfSize.x, halfSize.y));
    vec2 q = abs(p) - halfSize + vec2(radius);
    return min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - radius;
}

void main()
{
    vec2 halfSize = 0.5 * _Rect.zw;
    vec2 p = vs_TEXCOORD2 - (_Rect.xy + halfSize);
    float outer = clamp(0.5 - RoundedBoxDistance(p, halfSize, _CornerRadiuses), 0.0, 1.0);
    float coverage = outer;
    if (dot(_BorderWidths, vec4(1.0)) > 0.0)
    {
        // The inside of the border: the rectangle less the widths, its radiuses less the widths.
        vec2 innerHalf = max(halfSize - 0.5 * (_BorderWidths.xy + _BorderWidths.zw), vec2(0.0));
        vec2 innerCentre = 0.5 * (_BorderWidths.xy - _BorderWidths.zw);
        vec4 innerRadiuses = max(_CornerRadiuses - vec4(max(_BorderWidths.x, _BorderWidths.y), max(_BorderWidths.z, _BorderWidths.y),
                                                        max(_BorderWidths.z, _BorderWidths.w), max(_BorderWidths.x, _BorderWidths.w)), vec4(0.0));
        float inner = clamp(0.5 - RoundedBoxDistance(p - innerCentre, innerHalf, innerRadiuses), 0.0, 1.0);
        coverage = outer * (1.0 - inner);
    }
    lowp vec4 colour = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0;
    colour.a *= coverage * texture(_GUIClipTexture, vs_TEXCOORD1).a;
    SV_Target0 = colour;
}
#endif
