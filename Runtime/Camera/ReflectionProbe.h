#pragma once
// A reflection probe of the scene: a box around its game object (size and offset, the offset not
// rotated) that says which renderers it reflects into, a mode that says where its cube map comes
// from (0 a baked texture, 1 captured at run time, 2 a custom texture) and the capture settings.
// The stored fields are kept in range by CheckConsistency (NaN becomes the field's lower bound);
// while enabled the probe is in the ReflectionProbes list, which owns every run-time step (probe
// data, refresh queues, captures) and the run-time fields below. Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class RenderTexture;
class Texture;
struct ReflectionProbeRenderContext;

class ReflectionProbe : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    enum Type : int32_t { kTypeCube = 0, kTypeFlat = 1 };
    enum Mode : int32_t { kModeBaked = 0, kModeRealtime = 1, kModeCustom = 2 };
    enum RefreshMode : int32_t { kRefreshOnAwake = 0, kRefreshEveryFrame = 1, kRefreshViaScripting = 2 };
    enum TimeSlicingMode : int32_t { kSliceAllFacesAtOnce = 0, kSliceIndividualFaces = 1, kSliceNone = 2 };
    static constexpr int kClassVersion = 2;

    ReflectionProbe(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The instance ID of the texture of the current mode, 0 for none (and for an unknown mode,
    // with its error).
    int32_t GetTextureInstanceID() const;
    // Destroys the realtime texture and forgets the context and the finished capture; a
    // registered probe's data slot then takes the texture of its mode again.
    void ReleaseRealtimeTexture();

    // The world box: the game object's position plus the offset, half the absolute size.
    Vector3f GetBoxCenter() const;
    Vector3f GetBoxExtents() const;
    // The game object's world position, (0, 0, 0) without a transform.
    Vector3f GetPosition() const;

    int32_t GetProbeType() const { return m_Type; }
    void SetProbeType(int32_t type) { m_Type = type; }
    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }
    int32_t GetRefreshMode() const { return m_RefreshMode; }
    void SetRefreshMode(int32_t mode) { m_RefreshMode = mode; }
    int32_t GetTimeSlicingMode() const { return m_TimeSlicingMode; }
    void SetTimeSlicingMode(int32_t mode) { m_TimeSlicingMode = mode; }
    int32_t GetResolution() const { return m_Resolution; }
    void SetResolution(int32_t resolution) { m_Resolution = resolution; }
    int32_t GetUpdateFrequency() const { return m_UpdateFrequency; }
    int16_t GetImportance() const { return m_Importance; }
    void SetImportance(int16_t importance) { m_Importance = importance; }
    const Vector3f& GetBoxSize() const { return m_BoxSize; }
    void SetBoxSize(const Vector3f& size) { m_BoxSize = size; }
    const Vector3f& GetBoxOffset() const { return m_BoxOffset; }
    void SetBoxOffset(const Vector3f& offset) { m_BoxOffset = offset; }
    float GetNearClip() const { return m_NearClip; }
    void SetNearClip(float value) { m_NearClip = value; }
    float GetFarClip() const { return m_FarClip; }
    void SetFarClip(float value) { m_FarClip = value; }
    float GetShadowDistance() const { return m_ShadowDistance; }
    void SetShadowDistance(float value) { m_ShadowDistance = value; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    PPtr<Texture> GetBakedTexture() const { return m_BakedTexture; }
    void SetBakedTexture(PPtr<Texture> texture) { m_BakedTexture = texture; }
    PPtr<Texture> GetCustomBakedTexture() const { return m_CustomBakedTexture; }
    void SetCustomBakedTexture(PPtr<Texture> texture) { m_CustomBakedTexture = texture; }
    float GetIntensity() const { return m_IntensityMultiplier; }
    void SetIntensity(float value) { m_IntensityMultiplier = value; }
    float GetBlendDistance() const { return m_BlendDistance; }
    void SetBlendDistance(float value) { m_BlendDistance = value; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool value) { m_HDR = value; }
    bool GetBoxProjection() const { return m_BoxProjection; }
    void SetBoxProjection(bool value) { m_BoxProjection = value; }
    bool GetUseOcclusionCulling() const { return m_UseOcclusionCulling; }
    void SetUseOcclusionCulling(bool value) { m_UseOcclusionCulling = value; }

    // What the manager keeps of the probe.
    bool IsRefreshing() const { return m_Refreshing; }
    int32_t GetRenderID() const { return m_RenderID; }
    int64_t GetDataIndex() const { return m_DataIndex; }
    RenderTexture* GetRealtimeTexture() const { return m_RealtimeTexture; }
    bool HasRealtimeResult() const { return m_HasRealtimeResult; }
    PPtr<Texture> GetTargetTexture() const { return m_TargetTexture; }
    ReflectionProbeRenderContext* GetRenderContext() const { return m_RenderContext; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    friend class ReflectionProbes;

    int32_t m_Type;
    int32_t m_Mode;
    int32_t m_RefreshMode;
    int32_t m_TimeSlicingMode;
    int32_t m_Resolution;
    int32_t m_UpdateFrequency;
    int16_t m_Importance;
    Vector3f m_BoxSize;
    Vector3f m_BoxOffset;
    float m_NearClip;
    float m_FarClip;
    float m_ShadowDistance;
    uint32_t m_CullingMask;
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    PPtr<Texture> m_BakedTexture;
    PPtr<Texture> m_CustomBakedTexture;
    float m_IntensityMultiplier;
    float m_BlendDistance;
    bool m_HDR;
    bool m_BoxProjection;
    bool m_RenderDynamicObjects;
    bool m_UseOcclusionCulling;

    bool m_Refreshing = false;
    int32_t m_RenderID = -1;
    int64_t m_DataIndex = -1;
    RenderTexture* m_RealtimeTexture = nullptr;
    ReflectionProbeRenderContext* m_RenderContext = nullptr;
    PPtr<Texture> m_TargetTexture;
    bool m_HasRealtimeResult = false;
};
