#pragma once
// The render-side copy of a light: every value that culling, shadow rendering and lighting read,
// in a reference-counted record that job workers and the render thread hold while the light's
// component changes. Only the main thread writes a record, and only while it holds the one
// reference (UnshareLightData gives it a private copy otherwise); holders only read. The count
// starts at 1 and changes atomically; the last release destroys the record and frees it with its
// label.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/LightShaderData.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/SharedObject.h"

class Transform;

// The number of a light's command-buffer events (around its shadow passes).
constexpr int kLightEventCount = 6;

// How a light was baked: 4 realtime, 2 mixed, 1 baked; the mixed mode of a mixed light.
struct LightmapBakeMode
{
    int32_t lightmapBakeType = 4;
    int32_t mixedLightingMode = 2;

    static const char* GetTypeString() { return "LightmapBakeMode"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    LightmapBakeMode lightmapBakeMode;
    uint8_t isBaked = 0;

    // Stored as version 2; a version-1 record held a bake mask, converted on a tolerant read.
    static const char* GetTypeString() { return "LightBakingOutput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Shadow type 0 none, 1 hard, 2 soft. Resolution, bias and near plane are read by the shadow
// passes as they stand.
struct LightShadowSettings
{
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    int32_t m_CustomResolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    float m_NearPlane = 0.2f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The values of the record that copy as they are, in their order (the event lists copy deeply:
// a copied record holds copies of its buffers).
// They start on a cache line of their own, apart from the record's reference count: a camera's
// light collection adds a reference to each light on its thread while the culling jobs on other
// threads read the values, and a count on their line would move it between the processors.
struct alignas(64) SharedLightValues
{
    static constexpr float kDefaultSpotAngle = 30.0f;
    static constexpr float kDefaultColorTemperature = 6570.0f;

    int32_t lightInstanceID = 0;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    // 0 spot, 1 directional, 2 point, 3 area.
    int32_t m_Type = 2;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    Vector2f m_AreaSize{1.0f, 1.0f};
    // The full cone angle in degrees, and the two values derived from its half.
    float m_SpotAngle = kDefaultSpotAngle;
    float m_CookieSize = 10.0f;
    float spotCotangent = 3.7320508f;
    float spotInverseCosine = 1.0352762f;
    int32_t m_RenderMode = 0;
    LightBakingOutput m_BakingOutput;
    int32_t m_Lightmapping = 4;
    int32_t m_LightShadowCasterMode = 0;
    uint8_t lightFlag = 0;
    uint8_t m_DrawHalo = 0;
    PPtr<Texture> m_Cookie;
    TextureBindingInfo cookieBinding;
    float m_ColorTemperature = kDefaultColorTemperature;
    uint8_t m_UseColorTemperature = 0;
    LightShadowSettings m_Shadows;
    // Linear colour times intensity, and the reach of an area light.
    ColorRGBAf finalColor{1.0f, 1.0f, 1.0f, 1.0f};
    float areaRange = 7.0533f;
    // Columns: right, up, direction (the light's z axis), position; and its inverse.
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
    float m_BounceIntensity = 1.0f;
    // What shaders read, refreshed with the derived values and the transform.
    LightShaderData shaderData;
    CommandBufferEventArray commandBuffers{kLightEventCount};
};

// The range the light reaches: the area range for area lights. Inline: the per-object light
// packing reads it for every light it folds into the harmonics.
inline float GetLightReachRange(const SharedLightValues& light)
{
    return light.m_Type == 3 ? light.areaRange : light.m_Range;
}

class SharedLightData : public ThreadSharedObject<SharedLightData>, public SharedLightValues
{
public:
    static constexpr int kLayerCount = 32;

    // The falloff over distance that the realtime GI kit applies to every light it is sent, 16
    // values (GI label, 16-byte aligned) shared by all light records and the realtime GI manager.
    // The last reference released, on whichever thread holds it, frees the values with the holder.
    class ZelkoInputLightFalloffTable : public ThreadSharedObject<ZelkoInputLightFalloffTable>
    {
    public:
        static constexpr int kValueCount = 16;
        // A table holding a copy of values, with one reference (the caller's).
        static ZelkoInputLightFalloffTable* Create(const float values[kValueCount]);
        ~ZelkoInputLightFalloffTable() override;
        const float* GetValues() const { return m_Values; }

    private:
        explicit ZelkoInputLightFalloffTable(float* values);
        float* m_Values;
    };
    // The realtime GI manager's current table with a reference added for the caller, made on first
    // use; installed while the manager exists (null otherwise) and called on any thread that
    // refreshes a light record (the loading thread reads lights too).
    using LightFalloffTableSource = ZelkoInputLightFalloffTable* (*)();
    static void SetLightFalloffTableSource(LightFalloffTableSource source);

    // A record with the defaults.
    explicit SharedLightData(MemLabelId label);
    // A copy for a changed light: every value, with a layer-distance array of its own.
    SharedLightData(MemLabelId label, const SharedLightData& other);
    ~SharedLightData() override;

    // Back to the defaults (the layer distances freed).
    virtual void Reset();
    // The light's stored values brought within their ranges; a cookie the light type cannot use
    // is dropped (a non-square spot cookie with an error naming the light).
    void CheckConsistency();
    void UpdateTransform(Transform& transform);
    // The cookie's binding, or zero without a cookie.
    void UpdateCookieBinding();
    void UpdateFinalColor(bool linearIntensity);
    void ReleaseCommandBuffers() { commandBuffers.RemoveAllCommandBuffers(); }
    // Final colour (after the graphics settings' intensity convention), spot values and area range.
    void UpdateDerivedValues();
    // Area lights bake as mixed (2); a baked light as it was baked, any other as realtime (4).
    LightmapBakeMode GetBakeMode() const;

    // The light's own shadow distance per layer (0 no limit), or null for none.
    const float* GetLayerShadowCullDistances() const { return m_LayerShadowCullDistances; }
    // Copies 32 floats into the record's own array, or frees it for null.
    void SetLayerShadowCullDistances(const float* distances);

    // The realtime GI record's falloff table: refreshed to the manager's current one while the
    // manager exists (left as it was otherwise, null for a new record); its 16 values or null.
    void RefreshLightFalloffTable();
    const float* GetLightFalloffTableData() const { return m_FalloffTable != nullptr ? m_FalloffTable->GetValues() : nullptr; }
    const ZelkoInputLightFalloffTable* GetLightFalloffTable() const { return m_FalloffTable; }

private:
    void FreeLayerShadowCullDistances();
    // Holds table (a reference added) in place of the old one, which is released.
    void AssignLightFalloffTable(ZelkoInputLightFalloffTable* table);

    float* m_LayerShadowCullDistances = nullptr;
    ZelkoInputLightFalloffTable* m_FalloffTable = nullptr;
};

// The reach of an area light of that intensity and size: sqrt(intensity / 0.005 - 1) times half the
// larger side, 0 where the root is not real (an intensity below 0.005, or NaN).
float ComputeAreaLightRange(float intensity, const Vector2f& areaSize);

// The record its holder may write: the same one while the holder has the only reference, else a
// copy that replaces the holder's reference (the others keep the old record unchanged).
SharedLightData& UnshareLightData(SharedLightData*& data);
