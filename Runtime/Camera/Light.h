#pragma once
// A light of the scene: spot, directional, point or area, with colour, intensity, range, cookie,
// halo, lens flare, shadow settings and baking information. Every value rendering reads lives in
// the light's reference-counted SharedLightData record, which culling jobs and render loops hold
// while the light changes: every write unshares the record first, so a holder keeps a consistent
// snapshot. While enabled and active the light is in the LightManager list (the ListElement base)
// and follows its transform lazily; its halo and flare handles are held with the halo and flare
// managers. The record pointer is never null between construction and CleanupBeforeDestroy. Main
// thread only.
#include <cstdint>
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/LinkedList.h"

class Flare;

class Light : public Behaviour, public ListElement
{
    ZELKO_DECLARE_OBJECT_CLASS(Light, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    enum Type : int32_t
    {
        kSpot = 0,
        kDirectional = 1,
        kPoint = 2,
        kArea = 3
    };
    enum RenderMode : int32_t
    {
        kRenderAuto = 0,
        kRenderImportant = 1,
        kRenderNotImportant = 2
    };
    enum ShadowType : int32_t
    {
        kShadowNone = 0,
        kShadowHard = 1,
        kShadowSoft = 2
    };
    static constexpr int kClassVersion = 8;

    Light(MemLabelId label, ObjectCreationMode mode);

    void AddToManager() override;
    void RemoveFromManager() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void CleanupBeforeDestroy() override;

    // The record rendering reads; job code takes its own reference (AddRef) to keep it.
    const SharedLightData& GetSharedLightData() const { return *m_SharedLightData; }
    SharedLightData* GetSharedLightDataPtr() const { return m_SharedLightData; }

    const ColorRGBAf& GetColor() const { return m_SharedLightData->m_Color; }
    void SetColor(const ColorRGBAf& color);
    int32_t GetLightType() const { return m_SharedLightData->m_Type; }
    // Kept within 0..3.
    void SetLightType(int32_t type);
    float GetIntensity() const { return m_SharedLightData->m_Intensity; }
    // A negative (or NaN) intensity becomes 0.
    void SetIntensity(float intensity);
    float GetRange() const { return m_SharedLightData->m_Range; }
    // Anything not above 0 becomes 0.
    void SetRange(float range);
    float GetSpotAngle() const { return m_SharedLightData->m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetCookieSize() const { return m_SharedLightData->m_CookieSize; }
    void SetCookieSize(float size);
    const Vector2f& GetAreaSize() const { return m_SharedLightData->m_AreaSize; }
    void SetAreaSize(const Vector2f& size);
    float GetAreaRange() const { return m_SharedLightData->areaRange; }
    bool GetDrawHalo() const { return m_SharedLightData->m_DrawHalo != 0; }
    void SetDrawHalo(bool draw);
    float GetColorTemperature() const { return m_SharedLightData->m_ColorTemperature; }
    void SetColorTemperature(float kelvin);
    bool GetUseColorTemperature() const { return m_SharedLightData->m_UseColorTemperature != 0; }
    float GetBounceIntensity() const { return m_SharedLightData->m_BounceIntensity; }
    void SetBounceIntensity(float intensity);

    // Shadow type (ShadowType) and the settings record.
    int32_t GetShadows() const { return m_SharedLightData->m_Shadows.m_Type; }
    void SetShadows(int32_t type);
    const LightShadowSettings& GetShadowSettings() const { return m_SharedLightData->m_Shadows; }
    float GetShadowStrength() const { return m_SharedLightData->m_Shadows.m_Strength; }
    void SetShadowStrength(float strength);
    float GetShadowBias() const { return m_SharedLightData->m_Shadows.m_Bias; }
    void SetShadowBias(float bias);
    float GetShadowNormalBias() const { return m_SharedLightData->m_Shadows.m_NormalBias; }
    void SetShadowNormalBias(float bias);
    float GetShadowNearPlane() const { return m_SharedLightData->m_Shadows.m_NearPlane; }
    void SetShadowNearPlane(float nearPlane);

    int32_t GetRenderMode() const { return m_SharedLightData->m_RenderMode; }
    void SetRenderMode(int32_t mode);
    uint32_t GetCullingMask() const { return m_SharedLightData->m_CullingMask; }
    void SetCullingMask(uint32_t mask);
    int32_t GetLightmapping() const { return m_SharedLightData->m_Lightmapping; }
    // The effective bake type and mixed mode (area lights bake as mixed).
    LightmapBakeMode GetBakeMode() const { return m_SharedLightData->GetBakeMode(); }
    const LightBakingOutput& GetBakingOutput() const { return m_SharedLightData->m_BakingOutput; }
    void SetBakingOutput(const LightBakingOutput& output);
    // The channel of "zelko_ProbesOcclusion" this light's occlusion is in, -1 for none; outside
    // 0..3 it stands for none as well.
    int32_t GetOcclusionMaskChannel() const { return m_SharedLightData->m_BakingOutput.occlusionMaskChannel; }
    PPtr<Texture> GetCookie() const { return m_SharedLightData->m_Cookie; }
    void SetCookie(PPtr<Texture> cookie);
    PPtr<Flare> GetFlare() const { return m_Flare; }
    void SetFlare(PPtr<Flare> flare);

    // Colour times intensity in linear space under the given intensity convention.
    ColorRGBAf GetFinalColor(bool linearIntensity);
    // Recomputes the derived values (final colour under the graphics settings' convention, spot
    // values, area range) and refreshes the halo and flare.
    void UpdateRenderData();
    void UpdateHalo();
    void UpdateFlare();
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }

    // Whether the record's matrices follow the transform: false out of the list or once moved.
    bool IsTransformUpToDate() const;
    // Processes every pending light transform change when this one is not up to date.
    void EnsureTransformUpToDate();
    // Takes the transform's matrices and the values derived from them.
    void ApplyTransformChange();

    // The graphics settings changed the intensity convention: the light keeps what it was told
    // and refreshes its derived values (UpdateRenderData).
    void OnLightIntensityConventionChanged(bool useLinearIntensity);
    bool GetUseLinearIntensity() const { return m_UseLinearIntensity; }

    // The light's command buffers per light event (shadow passes run them).
    void AddCommandBuffer(int lightEvent, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffers(int lightEvent);
    const CommandBufferEventArray& GetCommandBuffers() const { return m_SharedLightData->commandBuffers; }

    static void InitializeClass();
    static void CleanupClass();
    // Registers the animatable properties (GetLightAnimatedProperties) under binding id 25 when
    // the animation module is present.
    static void RegisterAnimationBindings();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    SharedLightData& Unshare() { return UnshareLightData(m_SharedLightData); }
    void NotifyChanged();
    bool IsLit() const;

    SharedLightData* m_SharedLightData;
    PPtr<Flare> m_Flare;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
    bool m_UseLinearIntensity = false;
};

// One animatable property of a light, as Light::RegisterAnimationBindings registers it.
struct LightAnimatedProperty
{
    enum Kind : uint8_t
    {
        kFloat = 0,
        kBool = 1
    };
    const char* path;
    Kind kind;
    float (*get)(Light& light);
    void (*set)(Light& light, float value);
};
static constexpr int kLightAnimatedPropertyCount = 14;
static constexpr int kLightAnimationBindingId = 25;
const LightAnimatedProperty* GetLightAnimatedProperties();
