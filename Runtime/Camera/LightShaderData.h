#pragma once
// What shaders read of one light, kept in its SharedLightData and refreshed with its derived
// values, and the small light operations the lighting passes share: the world-to-light texture
// matrix, the light keywords, the reach and lightmap-state tests and the importance terms. Plain
// values and pure functions over the shared record: any thread.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

class Matrix4x4f;
class ShaderKeywordSet;
struct SharedLightValues;

struct LightShaderData
{
    // Spot and point: position, w 1; directional: the forward axis, w 0.
    Vector4f position{0.0f, 0.0f, 0.0f, 1.0f};
    // Spot: the forward axis, w 0; directional and point: (1, 0, 0, 0).
    Vector4f direction{0.0f, 0.0f, 1.0f, 1.0f};
    // The final colour, converted to gamma in the gamma colour space.
    ColorRGBAf color{0.0f, 0.0f, 0.0f, 1.0f};
    float range = 0.0f;
    // 25 / range² for spot and point lights, 0 for directional ones.
    float attenuation = 0.0f;
    // Degrees for spot lights, -1 otherwise.
    float spotAngle = 0.0f;
    int32_t type = 1;
};

// The light keyword bits of a pass's keyword set.
enum LightKeyword
{
    kLightKeywordSpot = 0,
    kLightKeywordDirectional = 1,
    kLightKeywordDirectionalCookie = 2,
    kLightKeywordPoint = 3,
    kLightKeywordPointCookie = 4,
    kLightKeywordVertexLightOn = 21
};

// Fills the record from the light's values under the active colour space (see LightShaderData);
// an unknown type logs "Unsupported light type" and writes only colour, range and type.
void FillLightShaderData(const SharedLightValues& light, LightShaderData& out);
void FillLightShaderData(const SharedLightValues& light, int activeColorSpace, LightShaderData& out);

// The world-to-light texture matrix of the light; false (out untouched) for a directional light
// without cookie, an area light and any other type.
bool ComputeLightTextureMatrix(const SharedLightValues& light, Matrix4x4f& out);
// The one light bit of the light (-1 for a type that has none).
int GetLightKeyword(const SharedLightValues& light);
// Clears the five light bits and sets the light's one.
void SetLightKeywords(const SharedLightValues& light, ShaderKeywordSet& keywords);

// 1 / (25 d² / r² + 1) for each of four lanes.
void ComputeLightAttenuation4(const float squaredDistances[4], const float squaredRanges[4], float out[4]);
// 0, 1000 and -1000 for the automatic, always and never per-pixel render modes.
float GetRenderModeImportanceBias(int32_t renderMode);
// A point light needs range >= 1e-8, a spot light range and spot angle >= 0.001.
bool LightHasReach(const SharedLightValues& light);
// 2 for area and baked lights, 1 for baked mixed lights of mixed mode 1, else 0.
int32_t GetLightmapState(const SharedLightValues& light);
// m_Intensity × (0.3 r + 0.59 g + 0.11 b) of the light's colour.
float GetLightBrightness(const SharedLightValues& light);
bool LightHasCookie(const SharedLightValues& light);
