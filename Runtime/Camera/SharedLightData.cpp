/*
 * Holds the light values that rendering reads in one reference-counted record and works out those
 * that follow from others. UnshareLightData gives a writer a record nobody else holds;
 * CheckConsistency then limits the stored values, and UpdateDerivedValues computes colour, cone
 * and range from them. That order matters, because the cone formulas divide by a sine and a cosine
 * that the limited angle keeps above zero. A record also owns an optional array of layer distances
 * and one counted reference on a falloff table. The table comes from a source function that all
 * records share through an atomic.
 */
#include "Runtime/Camera/SharedLightData.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292519943295f;

// NaN counts as out of range and takes the low end, as a negative value does.
float AtLeast(float value, float low)
{
    return value >= low ? value : low;
}

// NaN fails the first test and gives low, where std::clamp would hand NaN back. Within(200, 1,
// 179) gives 179.
float Within(float value, float low, float high)
{
    return value >= low ? std::min(value, high) : low;
}

// Instance ID 0 skips the lookup, and an object that is not a Texture gives null as well, so
// callers need only the one null test.
Texture* ResolveCookie(const PPtr<Texture>& cookie)
{
    return cookie.GetInstanceID() != 0 ? dynamic_pptr_cast<Texture>(Object::IDToPointer(cookie.GetInstanceID())) : nullptr;
}

// The release store in SetLightFalloffTableSource pairs with the acquire load in
// RefreshLightFalloffTable: a thread that sees the function also sees what was written before it
// was installed.
std::atomic<SharedLightData::LightFalloffTableSource> s_LightFalloffTableSource{nullptr};
}

// Takes ownership of values. The destructor frees them under kMemGI, so they must be allocated
// with that label, as Create does.
SharedLightData::ZelkoInputLightFalloffTable::ZelkoInputLightFalloffTable(float* values)
    : ThreadSharedObject<ZelkoInputLightFalloffTable>(kMemGI), m_Values(values)
{
}

SharedLightData::ZelkoInputLightFalloffTable* SharedLightData::ZelkoInputLightFalloffTable::Create(const float values[kValueCount])
{
    float* copy = static_cast<float*>(ZELKO_MALLOC_ALIGNED(kMemGI, kValueCount * sizeof(float), 16));
    std::memcpy(copy, values, kValueCount * sizeof(float));
    return ZELKO_NEW(ZelkoInputLightFalloffTable, kMemGI)(copy);
}

SharedLightData::ZelkoInputLightFalloffTable::~ZelkoInputLightFalloffTable()
{
    ZELKO_FREE(kMemGI, m_Values);
    m_Values = nullptr;
}

// Null removes the source. Records then keep the table they hold, because a refresh without a
// source returns early.
void SharedLightData::SetLightFalloffTableSource(LightFalloffTableSource source)
{
    s_LightFalloffTableSource.store(source, std::memory_order_release);
}

SharedLightData::SharedLightData(MemLabelId label) : ThreadSharedObject<SharedLightData>(label)
{
}

// The base copy covers SharedLightValues only. The two pointers of the derived class start out
// null and are filled in the body, so the records never share a distance array, and the new record
// has its own reference count.
SharedLightData::SharedLightData(MemLabelId label, const SharedLightData& other)
    : ThreadSharedObject<SharedLightData>(label), SharedLightValues(other)
{
    SetLayerShadowCullDistances(other.m_LayerShadowCullDistances);
    // The copy holds a reference of its own: the manager's current table, else the one copied.
    AssignLightFalloffTable(other.m_FalloffTable);
    RefreshLightFalloffTable();
}

SharedLightData::~SharedLightData()
{
    ReleaseCommandBuffers();
    FreeLayerShadowCullDistances();
    AssignLightFalloffTable(nullptr);
}

// The new reference is taken before the old one is dropped. Null only drops the old one, which is
// how the destructor uses it; the table already held leaves both counts as they are.
void SharedLightData::AssignLightFalloffTable(ZelkoInputLightFalloffTable* table)
{
    if (table == m_FalloffTable)
        return;
    if (table != nullptr)
        table->AddRef();
    if (m_FalloffTable != nullptr)
        m_FalloffTable->Release();
    m_FalloffTable = table;
}

void SharedLightData::RefreshLightFalloffTable()
{
    const LightFalloffTableSource source = s_LightFalloffTableSource.load(std::memory_order_acquire);
    if (source == nullptr)
        return;
    // The source adds a reference for this call and the assignment adds the record's own. A table
    // at count 1 goes to 2 here, to 3 in the assignment and back to 2 at the release. If the
    // record already held it, the assignment adds nothing and the count ends where it began.
    ZelkoInputLightFalloffTable* table = source();
    if (table == nullptr)
        return;
    AssignLightFalloffTable(table);
    // The source's reference was the caller's.
    table->Release();
}

// Copies field by field, since assigning the whole struct would also overwrite the values that
// must stay. The command buffers, cookie binding and shaderData are not touched either; shaderData
// changes at the next UpdateDerivedValues or UpdateTransform.
void SharedLightData::Reset()
{
    // The owner, render mode, bake result, flags, cookie and matrices are the light's own and stay.
    const SharedLightValues defaults;
    m_Shadows = defaults.m_Shadows;
    FreeLayerShadowCullDistances();
    m_Color = defaults.m_Color;
    m_Intensity = defaults.m_Intensity;
    m_Range = defaults.m_Range;
    m_AreaSize = defaults.m_AreaSize;
    m_SpotAngle = defaults.m_SpotAngle;
    // The defaults already fit each other, so nothing is recomputed: 30 degrees halves to 15,
    // whose cotangent is 3.732 and inverse cosine 1.0353.
    spotCotangent = defaults.spotCotangent;
    spotInverseCosine = defaults.spotInverseCosine;
    m_CookieSize = defaults.m_CookieSize;
    m_Lightmapping = defaults.m_Lightmapping;
    m_LightShadowCasterMode = defaults.m_LightShadowCasterMode;
    m_CullingMask = defaults.m_CullingMask;
    m_Type = defaults.m_Type;
    m_ColorTemperature = defaults.m_ColorTemperature;
    m_UseColorTemperature = defaults.m_UseColorTemperature;
    finalColor = defaults.finalColor;
    areaRange = defaults.areaRange;
    m_BounceIntensity = defaults.m_BounceIntensity;
    RefreshLightFalloffTable();
}

void SharedLightData::CheckConsistency()
{
    if (const Texture* cookie = ResolveCookie(m_Cookie))
    {
        // Type 2 needs a cube texture and the other types must not have one, so the cookie goes
        // when the two answers differ: a cube on type 0 compares true with false.
        const bool cube = cookie->GetDimension() == kTexDimCUBE;
        if (cube != (m_Type == 2))
            m_Cookie = PPtr<Texture>();
        else if (m_Type == 0 && cookie->GetWidth() != cookie->GetHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", lightInstanceID);
            m_Cookie = PPtr<Texture>();
        }
    }

    // Must come before the area light rule below: a stored 7 becomes 3 and then gets the
    // lightmapping of type 3.
    m_Type = std::clamp(m_Type, int32_t(0), int32_t(3));
    // The valid values are not a range, so anything else, such as 3, becomes 4 rather than the
    // nearest one.
    if (m_Lightmapping != 1 && m_Lightmapping != 2 && m_Lightmapping != 4)
        m_Lightmapping = 4;
    if (m_Type == 3)
        m_Lightmapping = 2;

    m_Range = AtLeast(m_Range, 0.0f);
    m_Intensity = AtLeast(m_Intensity, 0.0f);
    m_AreaSize.x = AtLeast(m_AreaSize.x, 0.0f);
    m_AreaSize.y = AtLeast(m_AreaSize.y, 0.0f);
    m_CookieSize = AtLeast(m_CookieSize, 0.0f);
    // Keeps the half angle between 0.5 and 89.5 degrees, so the cotangent and inverse cosine stay
    // finite.
    m_SpotAngle = Within(m_SpotAngle, 1.0f, 179.0f);

    m_Shadows.m_Strength = Within(m_Shadows.m_Strength, 0.0f, 1.0f);
    m_Shadows.m_Bias = Within(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = Within(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    // Reads m_Range after its own clamp. A range of 5 allows a near plane down to 0.05; from 10
    // upwards the bound stays at 0.1.
    const float lowestNearPlane = std::min(0.01f * m_Range, 0.1f);
    // NaN takes the lower bound, as for every other clamped field.
    m_Shadows.m_NearPlane = Within(m_Shadows.m_NearPlane, lowestNearPlane, 10.0f);

    m_BounceIntensity = AtLeast(m_BounceIntensity, 0.0f);
}

void SharedLightData::UpdateTransform(Transform& transform)
{
    // FillLightShaderData is handed the whole record, so both matrices are stored before it runs.
    localToWorld = transform.GetLocalToWorldMatrix();
    worldToLocal = transform.GetWorldToLocalMatrix();
    FillLightShaderData(*this, shaderData);
}

void SharedLightData::UpdateCookieBinding()
{
    // Cleared first, so that a cookie that is gone leaves no old binding behind.
    cookieBinding = TextureBindingInfo();
    if (const Texture* cookie = ResolveCookie(m_Cookie))
        FillTextureBindingInfo(cookieBinding, cookie, false);
}

// The two conventions differ in where intensity enters. For red 0.5 and intensity 2, the linear
// one gives GammaToLinear(0.5) * 2, the other GammaToLinear(1.0). Colour temperature counts only
// in the linear one, and alpha is not converted in either.
void SharedLightData::UpdateFinalColor(bool linearIntensity)
{
    const float intensity = m_Intensity;
    if (linearIntensity)
    {
        const ColorRGBAf tint = m_UseColorTemperature != 0 ? ColorTemperatureToRGB(m_ColorTemperature) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        finalColor = ColorRGBAf(tint.r * ShaderPropertySheet::GammaToLinear(m_Color.r) * intensity,
                                tint.g * ShaderPropertySheet::GammaToLinear(m_Color.g) * intensity,
                                tint.b * ShaderPropertySheet::GammaToLinear(m_Color.b) * intensity, tint.a * m_Color.a * intensity);
    }
    else
    {
        finalColor = ColorRGBAf(ShaderPropertySheet::GammaToLinear(intensity * m_Color.r), ShaderPropertySheet::GammaToLinear(intensity * m_Color.g),
                                ShaderPropertySheet::GammaToLinear(intensity * m_Color.b), intensity * m_Color.a);
    }
}

void SharedLightData::UpdateDerivedValues()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    UpdateFinalColor(settings != nullptr && settings->GetLightsUseLinearIntensity());
    // A 90 degree cone has a half angle of 45, which gives cotangent 1 and inverse cosine 1.414.
    const float half = m_SpotAngle * 0.5f * kDegreesToRadians;
    spotCotangent = std::cos(half) / std::sin(half);
    spotInverseCosine = 1.0f / std::cos(half);
    areaRange = ComputeAreaLightRange(m_Intensity, m_AreaSize);
    // Comes last, so that the shader data is filled from the values just computed.
    FillLightShaderData(*this, shaderData);
}

LightmapBakeMode SharedLightData::GetBakeMode() const
{
    LightmapBakeMode mode;
    // The type is tested first, so an area light reports 2 whatever its baking output says.
    mode.lightmapBakeType = m_Type == 3 ? 2 : (m_BakingOutput.isBaked != 0 ? m_BakingOutput.lightmapBakeMode.lightmapBakeType : 4);
    mode.mixedLightingMode = m_BakingOutput.lightmapBakeMode.mixedLightingMode;
    return mode;
}

void SharedLightData::SetLayerShadowCullDistances(const float* distances)
{
    if (distances == nullptr)
    {
        FreeLayerShadowCullDistances();
        return;
    }
    if (m_LayerShadowCullDistances == nullptr)
    {
        m_LayerShadowCullDistances = static_cast<float*>(ZELKO_MALLOC_ALIGNED(GetMemoryLabel(), sizeof(float) * kLayerCount, 16));
        std::fill(m_LayerShadowCullDistances, m_LayerShadowCullDistances + kLayerCount, 0.0f);
    }
    std::memcpy(m_LayerShadowCullDistances, distances, sizeof(float) * kLayerCount);
}

// Clearing the pointer makes a second call harmless, as when Reset is followed by the destructor.
void SharedLightData::FreeLayerShadowCullDistances()
{
    if (m_LayerShadowCullDistances != nullptr)
        FreeWithLabel(m_LayerShadowCullDistances, GetMemoryLabel());
    m_LayerShadowCullDistances = nullptr;
}

float ComputeAreaLightRange(float intensity, const Vector2f& areaSize)
{
    // Intensity 1 gives 199, whose root is about 14.1; a 1 by 1 light then reaches about 7.05 and
    // a 2 by 1 light about 14.1.
    const float squared = intensity / 0.005f - 1.0f;
    const float extent = std::max(areaSize.x, areaSize.y);
    // A light without extent reaches nowhere, whatever its intensity: this also keeps an
    // intensity that overflowed to infinity from meeting a zero size.
    if (!(squared >= 0.0f) || !(extent > 0.0f))
        return 0.0f;
    // A huge intensity or size saturates rather than reach the shaders as infinity.
    return std::min(std::sqrt(squared) * extent * 0.5f, std::numeric_limits<float>::max());
}

// The caller must hold a reference, and data must not be null. Pointers taken from data before the
// call may still lead to the old record, so use the returned one.
SharedLightData& UnshareLightData(SharedLightData*& data)
{
    if (data->GetRefCount() > 1)
    {
        SharedLightData* copy = ZELKO_NEW(SharedLightData, data->GetMemoryLabel())(data->GetMemoryLabel(), *data);
        // Released only after the copy is made: once this reference is gone, another holder's
        // release may destroy the old record.
        data->Release();
        data = copy;
    }
    return *data;
}
