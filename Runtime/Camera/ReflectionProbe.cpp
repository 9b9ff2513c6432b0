/*
 * Holds a probe's capture settings and keeps its membership of the ReflectionProbes list in step
 * with its life. Reset fills the stored fields, Transfer reads or writes them and CheckConsistency
 * pulls the numeric ones into range. OnAfterLoad and AddToManager each queue a full refresh for
 * one of the realtime refresh modes, and RemoveFromManager takes the probe off the list and
 * destroys its realtime texture. The list may be absent, so it is tested for null before each use.
 */
#include "Runtime/Camera/ReflectionProbe.h"
#include <cmath>
#include <type_traits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/BitField.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI ReflectionProbe::s_TypeRecord;

namespace
{
constexpr uint32_t kProbeEnumMeta = 0x800000;
constexpr int kRenderTargetFormatUsage = 3;

// The clamps compare "at least": NaN read from a file fails every comparison and takes the bound.
template<class T>
T ProbeValueAtLeast(T value, T low)
{
    return value >= low ? value : low;
}

// The comparison is strict: a value equal to low takes the replacement too, as does NaN.
float ProbeValueAbove(float value, float low, float replacement)
{
    return value > low ? value : replacement;
}
}

ReflectionProbe::ReflectionProbe(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // The stored number and flag fields have no initializers in the class, so this call gives them
    // their first values. Inside a constructor the virtual call runs this class's Reset.
    Reset();
}

void ReflectionProbe::Reset()
{
    Super::Reset();
    m_Type = kTypeCube;
    m_Mode = kModeBaked;
    m_RefreshMode = kRefreshOnAwake;
    m_TimeSlicingMode = kSliceAllFacesAtOnce;
    m_Resolution = 128;
    m_UpdateFrequency = 0;
    m_Importance = 1;
    m_BoxSize = Vector3f(10.0f, 10.0f, 10.0f);
    m_BoxOffset = Vector3f(0.0f, 0.0f, 0.0f);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    m_CullingMask = 0xFFFFFFFFu;
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBAf(0.19215687f, 0.3019608f, 0.4745098f, 0.0f);
    m_IntensityMultiplier = 1.0f;
    m_BlendDistance = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_RenderDynamicObjects = false;
    m_UseOcclusionCulling = true;
    // The render ID is the only run-time field put back here. The list slot, the realtime texture
    // and the stored texture references keep their values.
    m_RenderID = -1;
}

// Mode, type and the other enum fields are not checked, so an unknown mode stays until
// GetTextureInstanceID reports it.
void ReflectionProbe::CheckConsistency()
{
    Super::CheckConsistency();
    m_Resolution = ProbeValueAtLeast<int32_t>(m_Resolution, 2);
    m_UpdateFrequency = ProbeValueAtLeast<int32_t>(m_UpdateFrequency, 0);
    m_NearClip = ProbeValueAbove(m_NearClip, 0.01f, 0.01f);
    m_ShadowDistance = ProbeValueAbove(m_ShadowDistance, 0.0f, 0.0f);
    // Needs the near clip already corrected above. Near 0 and far 0 become 0.01 and about 0.01001,
    // so the far plane ends up beyond the near one.
    const float farLimit = m_NearClip + 0.00001f;
    m_FarClip = ProbeValueAbove(m_FarClip, farLimit, farLimit);
    m_IntensityMultiplier = ProbeValueAtLeast(m_IntensityMultiplier, 0.0f);
    m_BlendDistance = ProbeValueAtLeast(m_BlendDistance, 0.0f);
    // A negative importance must not remain: GetAnchorProbeData casts it to 16 unsigned bits,
    // where -1 would become 0xFFFF, its value for no probe.
    m_Importance = ProbeValueAtLeast<int16_t>(m_Importance, 0);
}

void ReflectionProbe::OnAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::OnAfterLoad(mode);
    // Covers only kRefreshOnAwake; kRefreshEveryFrame is queued by AddToManager, and
    // kRefreshViaScripting by neither.
    if (m_Mode == kModeRealtime && m_RefreshMode == kRefreshOnAwake)
        if (ReflectionProbes* probes = ReflectionProbes::Get())
            probes->ScheduleRefresh(ReflectionProbes::kRefreshFull, *this, 63);
    // Clears the stored field itself, so a later write of the object carries HDR off. Baked and
    // custom probes keep their flag whatever the device supports.
    if (m_Mode == kModeRealtime && m_HDR)
    {
        const int32_t format = GetGraphicsFormatOfRenderTextureFormat(ResolveRenderTextureFormat(kRTFormatDefaultHDR), false);
        if (!GraphicsCaps::Instance().IsFormatSupported(format, kRenderTargetFormatUsage))
        {
            WarningStringObject("HDR Render Texture not supported, disabling HDR on reflection probe.", GetInstanceID());
            m_HDR = false;
        }
    }
}

void ReflectionProbe::AddToManager()
{
    ReflectionProbes* probes = ReflectionProbes::Get();
    if (probes == nullptr)
        return;
    probes->AddProbe(*this);
    if (m_Mode == kModeRealtime && m_RefreshMode == kRefreshEveryFrame)
        probes->ScheduleRefresh(ReflectionProbes::kRefreshFull, *this, 63);
}

void ReflectionProbe::RemoveFromManager()
{
    if (ReflectionProbes* probes = ReflectionProbes::Get())
        probes->RemoveProbe(*this);
    // Outside the null check, so the texture is destroyed even when the list no longer exists.
    ReleaseRealtimeTexture();
}

int32_t ReflectionProbe::GetTextureInstanceID() const
{
    switch (m_Mode)
    {
    case kModeBaked:
        return m_BakedTexture.GetInstanceID();
    case kModeCustom:
        return m_CustomBakedTexture.GetInstanceID();
    // Three sources in order: the target texture if its ID leads to a Texture, then the probe's
    // own capture, then the baked texture.
    case kModeRealtime:
        if (Texture* target = dynamic_pptr_cast<Texture>(Object::IDToPointer(m_TargetTexture.GetInstanceID())))
            return target->GetInstanceID();
        // A realtime texture whose first capture is not finished is passed over, so the baked one
        // serves until then.
        if (m_RealtimeTexture != nullptr && m_HasRealtimeResult)
            return m_RealtimeTexture->GetInstanceID();
        return m_BakedTexture.GetInstanceID();
    // Reachable because SetMode and Transfer accept any integer.
    default:
        ErrorStringObject(Format("Unknown probe mode: %d", m_Mode).c_str(), GetInstanceID());
        return 0;
    }
}

void ReflectionProbe::ReleaseRealtimeTexture()
{
    if (m_RealtimeTexture != nullptr)
        DestroyObjectImmediately(m_RealtimeTexture);
    // The fields are cleared before the list is asked to refresh the slot; GetTextureInstanceID
    // would otherwise read the destroyed texture.
    m_RealtimeTexture = nullptr;
    m_HasRealtimeResult = false;
    // Only the pointer is dropped; the context is not freed here.
    m_RenderContext = nullptr;
    if (m_DataIndex != -1)
        if (ReflectionProbes* probes = ReflectionProbes::Get())
            probes->RefreshProbeTexture(*this);
}

Vector3f ReflectionProbe::GetPosition() const
{
    GameObject* owner = GetGameObjectPtr();
    Transform* transform = owner != nullptr ? owner->GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f ReflectionProbe::GetBoxCenter() const
{
    return GetPosition() + m_BoxOffset;
}

Vector3f ReflectionProbe::GetBoxExtents() const
{
    // Absolute values keep the box valid for negative sizes: (-4, 2, 6) gives extents (2, 1, 3).
    return Vector3f(std::fabs(m_BoxSize.x), std::fabs(m_BoxSize.y), std::fabs(m_BoxSize.z)) * 0.5f;
}

template<class TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_Type, "m_Type", kProbeEnumMeta);
    transfer.Transfer(m_Mode, "m_Mode", kProbeEnumMeta);
    transfer.Transfer(m_RefreshMode, "m_RefreshMode", kProbeEnumMeta);
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode", kProbeEnumMeta);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_UpdateFrequency, "m_UpdateFrequency", kProbeEnumMeta);
    transfer.Transfer(m_BoxSize, "m_BoxSize");
    transfer.Transfer(m_BoxOffset, "m_BoxOffset");
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    // The mask travels through a local BitField. Copying it back matters when reading; when
    // writing it stores the same bits again.
    BitField cullingMask{m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    m_CullingMask = cullingMask.m_Bits;
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_BlendDistance, "m_BlendDistance");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_RenderDynamicObjects, "m_RenderDynamicObjects");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Transfer(m_Importance, "m_Importance");
    // The four flags and the 16-bit importance can end off an alignment boundary, so the stream is
    // padded before the texture references.
    transfer.Align();
    transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");
    // Data of version 1 or older holds a linear intensity. The conversion must follow the
    // intensity's transfer, since it works on the value just read, and it is compiled only for the
    // reader that knows the stored version.
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1))
            m_IntensityMultiplier = ShaderPropertySheet::LinearToGamma(m_IntensityMultiplier);
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(ReflectionProbe)

void ReflectionProbe::RegisterClass()
{
    RegisterObjectClassOf<ReflectionProbe>("ReflectionProbe", "", "Core", 215, kClassFlagSealed);
}
