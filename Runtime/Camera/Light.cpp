/*
 * Keeps a light's values in a shared record and carries each change on to the light manager, the
 * halo and the flare. Setters write through Unshare and notify the manager; those that alter the
 * light's look also rebuild the derived values first and then the halo and flare, which are
 * coloured from the record. Loading ends in the same rebuild, after older stored versions have
 * been converted and the values brought into range. Animation curves reach the light through a
 * table of the same getters and setters, so an animated value is limited and reported like one set
 * by code.
 */
#include "Runtime/Camera/Light.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <type_traits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/BitField.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

RTTI Light::s_TypeRecord;

namespace
{
// Made once by RegisterAnimationBindings and freed by CleanupClass; null means there is no
// binding.
IAnimationBinding* s_AnimationBinding = nullptr;

// NaN counts as out of range: it becomes the low end like a value below it.
float LightValueAtLeast(float value, float low)
{
    return value >= low ? value : low;
}

// Setters that store as given still keep NaN out of the record.
float NotNaN(float value, float low)
{
    return std::isnan(value) ? low : value;
}

bool IsLinearLightColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// Null for a light without a game object, so callers check before they use it.
Transform* TransformOf(const Light& light)
{
    GameObject* owner = light.GetGameObjectPtr();
    return owner != nullptr ? owner->GetTransformPtr() : nullptr;
}

// The bake result a version-1 record's bake mask stands for.
void ConvertBakeMask(LightBakingOutput& output, int32_t mask)
{
    output.probeOcclusionLightIndex = -1;
    output.occlusionMaskChannel = -1;
    output.lightmapBakeMode.lightmapBakeType = 4;
    output.isBaked = 0;
    // The lowest set bit among bits 0 to 3 decides, and bit 17 matters only together with bit 0. A
    // mask of 0x20001 gives type 1, mixed mode 0 and baked; a mask of 1 gives type 4 and baked.
    // Where no mixed mode is assigned, the earlier one stays.
    if ((mask & 1) != 0)
    {
        output.lightmapBakeMode.lightmapBakeType = (mask & (1 << 17)) != 0 ? 1 : 4;
        if ((mask & (1 << 17)) != 0)
            output.lightmapBakeMode.mixedLightingMode = 0;
        output.isBaked = 1;
    }
    else if ((mask & 2) != 0)
    {
        output.lightmapBakeMode.lightmapBakeType = 2;
        output.isBaked = 1;
    }
    else if ((mask & 4) != 0)
    {
        output.lightmapBakeMode.lightmapBakeType = 1;
        output.lightmapBakeMode.mixedLightingMode = 1;
        output.isBaked = 1;
    }
    else if ((mask & 8) != 0)
    {
        output.lightmapBakeMode.lightmapBakeType = 1;
        output.lightmapBakeMode.mixedLightingMode = 2;
        output.isBaked = 1;
    }
}
}

template<class TransferFunction>
void LightmapBakeMode::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(lightmapBakeType, "lightmapBakeType");
    transfer.Transfer(mixedLightingMode, "mixedLightingMode");
}

template<class TransferFunction>
void LightBakingOutput::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        // The old layout holds one mask in place of the fields below, so the read ends after
        // converting it.
        if (transfer.IsStoredVersionAtMost(1))
        {
            int32_t mask = 0;
            transfer.Transfer(mask, "lightmapBakeMask");
            ConvertBakeMask(*this, mask);
            return;
        }
    }
    transfer.Transfer(probeOcclusionLightIndex, "probeOcclusionLightIndex");
    transfer.Transfer(occlusionMaskChannel, "occlusionMaskChannel");
    transfer.Transfer(lightmapBakeMode, "lightmapBakeMode");
    transfer.Transfer(isBaked, "isBaked");
    transfer.Align();
}

template<class TransferFunction>
void LightShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_CustomResolution, "m_CustomResolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_NormalBias, "m_NormalBias");
    transfer.Transfer(m_NearPlane, "m_NearPlane");
}

// The light starts with a record of its own and holds one reference to it until
// CleanupBeforeDestroy.
Light::Light(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_SharedLightData(ZELKO_NEW(SharedLightData, label)(label))
{
}

void Light::NotifyChanged()
{
    if (LightManager* manager = LightManager::Get())
        manager->NotifyLightChanged(*this);
}

// Being enabled is not enough: the light also needs an owner, and that owner has to be active.
bool Light::IsLit() const
{
    GameObject* owner = GetGameObjectPtr();
    return owner != nullptr && owner->IsActive() && GetEnabled();
}

// The fullest form of a setter: write, notify, rebuild. SetDrawHalo refreshes the halo alone, and
// the shadow setters stop after the notification.
void Light::SetColor(const ColorRGBAf& color)
{
    Unshare().m_Color = color;
    NotifyChanged();
    UpdateRenderData();
}

void Light::SetLightType(int32_t type)
{
    // A type outside the range becomes the nearer end, so the rest of the code meets known types
    // only.
    Unshare().m_Type = std::clamp(type, int32_t(kSpot), int32_t(kArea));
    NotifyChanged();
    UpdateRenderData();
}

void Light::SetIntensity(float intensity)
{
    Unshare().m_Intensity = LightValueAtLeast(intensity, 0.0f);
    NotifyChanged();
    UpdateRenderData();
}

void Light::SetRange(float range)
{
    // The comparison is false for NaN, which therefore becomes 0 like a negative range.
    Unshare().m_Range = range > 0.0f ? range : 0.0f;
    NotifyChanged();
    UpdateRenderData();
}

void Light::SetSpotAngle(float angle)
{
    Unshare().m_SpotAngle = angle;
    // The angle was stored as given; it is brought into range here, before anything is derived
    // from it.
    CheckConsistency();
    NotifyChanged();
    UpdateRenderData();
}

void Light::SetCookieSize(float size)
{
    Unshare().m_CookieSize = size;
    CheckConsistency();
    NotifyChanged();
    UpdateRenderData();
}

void Light::SetAreaSize(const Vector2f& size)
{
    SharedLightData& data = Unshare();
    // Each side is limited on its own, so (-1, 2) becomes (0, 2).
    data.m_AreaSize = Vector2f(LightValueAtLeast(size.x, 0.0f), LightValueAtLeast(size.y, 0.0f));
    NotifyChanged();
    UpdateRenderData();
}

void Light::SetDrawHalo(bool draw)
{
    Unshare().m_DrawHalo = draw ? 1 : 0;
    NotifyChanged();
    UpdateHalo();
}

void Light::SetColorTemperature(float kelvin)
{
    Unshare().m_ColorTemperature = NotNaN(kelvin, 0.0f);
    NotifyChanged();
}

void Light::SetBounceIntensity(float intensity)
{
    Unshare().m_BounceIntensity = LightValueAtLeast(intensity, 0.0f);
    NotifyChanged();
}

void Light::SetShadows(int32_t type)
{
    Unshare().m_Shadows.m_Type = std::clamp(type, int32_t(kShadowNone), int32_t(kShadowSoft));
    NotifyChanged();
}

void Light::SetShadowStrength(float strength)
{
    Unshare().m_Shadows.m_Strength = NotNaN(strength, 0.0f);
    NotifyChanged();
}

void Light::SetShadowBias(float bias)
{
    Unshare().m_Shadows.m_Bias = NotNaN(bias, 0.0f);
    NotifyChanged();
}

void Light::SetShadowNormalBias(float bias)
{
    Unshare().m_Shadows.m_NormalBias = NotNaN(bias, 0.0f);
    NotifyChanged();
}

void Light::SetShadowNearPlane(float nearPlane)
{
    SharedLightData& data = Unshare();
    // NaN is replaced by a hundredth of the range, at most 0.1: a range of 5 gives 0.05 and a
    // range of 50 gives 0.1.
    data.m_Shadows.m_NearPlane = NotNaN(nearPlane, std::min(0.01f * data.m_Range, 0.1f));
    NotifyChanged();
}

void Light::SetRenderMode(int32_t mode)
{
    Unshare().m_RenderMode = mode;
    NotifyChanged();
}

void Light::SetCullingMask(uint32_t mask)
{
    Unshare().m_CullingMask = mask;
    NotifyChanged();
}

void Light::SetBakingOutput(const LightBakingOutput& output)
{
    Unshare().m_BakingOutput = output;
    NotifyChanged();
}

void Light::SetCookie(PPtr<Texture> cookie)
{
    Unshare().m_Cookie = cookie;
    CheckConsistency();
    NotifyChanged();
    UpdateRenderData();
    // Comes last, when the cookie flag and the derived values already reflect the new texture.
    m_SharedLightData->UpdateCookieBinding();
}

// The flare belongs to the light itself and not to the shared record, so nothing is unshared or
// reported.
void Light::SetFlare(PPtr<Flare> flare)
{
    m_Flare = flare;
    UpdateFlare();
}

// This getter writes: the colour is computed for the requested convention and stays in the record,
// where UpdateHalo and UpdateFlare read it too.
ColorRGBAf Light::GetFinalColor(bool linearIntensity)
{
    SharedLightData& data = Unshare();
    data.UpdateFinalColor(linearIntensity);
    return data.finalColor;
}

void Light::OnLightIntensityConventionChanged(bool useLinearIntensity)
{
    m_UseLinearIntensity = useLinearIntensity;
    UpdateRenderData();
}

void Light::UpdateRenderData()
{
    SharedLightData& data = Unshare();
    // An ID alone does not count; the flag is set only if the texture object is found as well.
    data.lightFlag = data.m_Cookie.GetInstanceID() != 0 && Object::IDToPointer(data.m_Cookie.GetInstanceID()) != nullptr ? 1 : 0;
    // Has to precede the two calls below, which read the record.
    data.UpdateDerivedValues();
    UpdateHalo();
    UpdateFlare();
}

// Creates, updates or deletes the halo as the light's state demands, so it can be called after any
// change. If a single condition fails, an existing halo is removed.
void Light::UpdateHalo()
{
    HaloManager* halos = GetHaloManagerPtr();
    Transform* transform = TransformOf(*this);
    if (GetDrawHalo() && IsLit() && halos != nullptr && transform != nullptr)
    {
        const RenderSettings* settings = GetRenderSettings();
        const float strength = settings != nullptr ? settings->GetHaloStrength() : RenderSettings::kDefaultHaloStrength;
        if (m_HaloHandle == 0)
            m_HaloHandle = halos->AddHalo();
        // No halo was to be had. The handle stays 0, so the next update tries again.
        if (m_HaloHandle == 0)
            return;
        ColorRGBAf color = m_SharedLightData->finalColor;
        // The halo is given gamma values, so a linear colour is converted first; alpha is left as
        // it is.
        if (IsLinearLightColorSpace())
        {
            color.r = ShaderPropertySheet::LinearToGamma(color.r);
            color.g = ShaderPropertySheet::LinearToGamma(color.g);
            color.b = ShaderPropertySheet::LinearToGamma(color.b);
        }
        // The strength is converted in either colour space, but only for the brightness; the size
        // below uses it unconverted.
        const float scale = ShaderPropertySheet::LinearToGamma(strength);
        color = ColorRGBAf(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
        const SharedLightData& data = *m_SharedLightData;
        // An area light is measured by its longer side: 2 by 3 at a strength of 0.5 gives 1.5. For
        // the other types a range of 10 gives 5.
        const float size = strength * (data.m_Type == kArea ? std::max(data.m_AreaSize.x, data.m_AreaSize.y) : data.m_Range);
        // The layer becomes a mask with one bit, so layer 5 gives 32. IsLit has already
        // established that there is a game object to ask.
        halos->UpdateHalo(m_HaloHandle, *transform, ConvertToColorRGBA(color), int32_t(1u << GetGameObject().GetLayer()), size);
        return;
    }
    if (m_HaloHandle != 0 && halos != nullptr)
        halos->DeleteHalo(m_HaloHandle);
    // Cleared even when the halo manager is gone, since the handle then stands for nothing.
    m_HaloHandle = 0;
}

void Light::UpdateFlare()
{
    FlareManager* flares = GetFlareManagerPtr();
    Transform* transform = TransformOf(*this);
    const bool hasFlare = m_Flare.GetInstanceID() != 0 && Object::IDToPointer(m_Flare.GetInstanceID()) != nullptr;
    if (hasFlare && IsLit() && flares != nullptr && transform != nullptr)
    {
        // Lets the light manager work off pending moves before the flare is placed.
        EnsureTransformUpToDate();
        // No flare is -1, whereas no halo is 0; the two handles must not be tested alike.
        if (m_FlareHandle == -1)
            m_FlareHandle = flares->AddFlare();
        ColorRGBAf color = m_SharedLightData->finalColor;
        if (IsLinearLightColorSpace())
        {
            color.r = ShaderPropertySheet::LinearToGamma(color.r);
            color.g = ShaderPropertySheet::LinearToGamma(color.g);
            color.b = ShaderPropertySheet::LinearToGamma(color.b);
        }
        const RenderSettings* settings = GetRenderSettings();
        const float brightness = settings != nullptr ? settings->GetFlareStrength() : RenderSettings::kDefaultFlareStrength;
        const float fadeSpeed = settings != nullptr ? settings->GetFlareFadeSpeed() : RenderSettings::kDefaultFlareFadeSpeed;
        // The colour goes in unscaled with the brightness beside it, unlike the halo, whose colour
        // is already multiplied by its strength.
        flares->UpdateFlare(m_FlareHandle, m_Flare, *transform, GetLightType() == kDirectional, color, int32_t(1u << GetGameObject().GetLayer()),
                            FlareManager::kLightIgnoreLayers,
                            brightness, fadeSpeed);
        return;
    }
    if (m_FlareHandle != -1 && flares != nullptr)
        flares->DeleteFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

// Tests the light manager's own bit in the change mask of the transform's hierarchy. For system 3
// a mask of 0b1000 shifts down to 1, so a change is still pending.
bool Light::IsTransformUpToDate() const
{
    const int32_t system = LightManager::GetTransformChangeSystem();
    // Changes are followed only for listed lights, so any other light counts as out of date.
    if (!IsInList() || system < 0)
        return false;
    const Transform* transform = TransformOf(*this);
    // Without a transform nothing can be pending.
    if (transform == nullptr)
        return true;
    const TransformAccess access = transform->GetTransformAccessNoSync();
    return access.hierarchy == nullptr || ((access.hierarchy->changedMask[access.index] >> system) & 1) == 0;
}

void Light::EnsureTransformUpToDate()
{
    if (IsTransformUpToDate())
        return;
    if (LightManager* manager = LightManager::Get())
        manager->ProcessTransformChanges();
}

void Light::ApplyTransformChange()
{
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return;
    SharedLightData& data = Unshare();
    data.UpdateTransform(*transform);
    // Computed from the record, so this follows once the new placement is in it. Halo and flare
    // are not touched here.
    data.UpdateDerivedValues();
}

void Light::AddCommandBuffer(int lightEvent, RenderingCommandBuffer* buffer)
{
    // Events outside 0 to kLightEventCount - 1 and null buffers are ignored silently.
    if (lightEvent < 0 || lightEvent >= kLightEventCount || buffer == nullptr)
        return;
    Unshare().commandBuffers.AddCommandBuffer(lightEvent, buffer);
}

void Light::RemoveCommandBuffers(int lightEvent)
{
    if (lightEvent < 0 || lightEvent >= kLightEventCount)
        return;
    Unshare().commandBuffers.RemoveCommandBuffers(lightEvent);
}

void Light::AddToManager()
{
    SharedLightData& data = Unshare();
    // The placement is written before the light is listed, so the manager receives it with its
    // current position.
    if (Transform* transform = TransformOf(*this))
        data.UpdateTransform(*transform);
    LightManager* manager = LightManager::Get();
    // The list check keeps a repeated call from adding the light twice; halo and flare are
    // refreshed either way.
    if (manager != nullptr && !IsInList())
        manager->AddLight(*this);
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromManager()
{
    // If the manager has already gone, the light unlinks itself, so that it does not stay in a
    // list.
    if (IsInList())
    {
        if (LightManager* manager = LightManager::Get())
            manager->RemoveLight(*this);
        else
            RemoveFromList();
    }
    // Deleted directly and not through UpdateHalo, which would keep the halo as long as the light
    // still counts as lit. The same goes for the flare below.
    if (m_HaloHandle != 0)
    {
        if (HaloManager* halos = GetHaloManagerPtr())
            halos->DeleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (FlareManager* flares = GetFlareManagerPtr())
            flares->DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::CheckConsistency()
{
    Unshare().CheckConsistency();
}

void Light::Reset()
{
    Super::Reset();
    Unshare().Reset();
}

void Light::CleanupBeforeDestroy()
{
    // Comes first, while the record still exists for the manager to read.
    RemoveFromManager();
    // The pointer is cleared below, so a second call releases nothing twice.
    if (m_SharedLightData != nullptr)
    {
        // Not left to the last Release, because a job may hold the record for longer than the
        // light lives.
        m_SharedLightData->ReleaseCommandBuffers();
        m_SharedLightData->Release();
        m_SharedLightData = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

void Light::OnAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::OnAfterLoad(mode);
    SharedLightData& data = Unshare();
    data.lightInstanceID = GetInstanceID();
    // The loaders run no consistency step of their own: loaded values (NaN included) are brought
    // into range here, before anything derives from them.
    data.CheckConsistency();
    // A light skipped here gets its placement from AddToManager when it joins the list.
    if ((mode & 1) == 0 && IsLit())
        if (Transform* transform = TransformOf(*this))
            data.UpdateTransform(*transform);
    UpdateRenderData();
    m_SharedLightData->UpdateCookieBinding();
    NotifyChanged();
}

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    constexpr bool kSafeRead = std::is_same_v<TransferFunction, SafeReadTransfer>;
    // Readers write the record: a job holding it keeps the values it had.
    SharedLightData& data = TransferFunction::kIsReading ? Unshare() : *m_SharedLightData;
    // The order of the transfers is the order of the stored fields, so moving a line changes the
    // format and calls for a new version.
    transfer.Transfer(data.m_Type, "m_Type");
    transfer.Transfer(data.m_Color, "m_Color");
    transfer.Transfer(data.m_Intensity, "m_Intensity");
    transfer.Transfer(data.m_Range, "m_Range");
    transfer.Transfer(data.m_SpotAngle, "m_SpotAngle");
    bool cookieSizeFromAngle = false;
    // Only the safe reader is asked for the stored version; for the other transfers this is
    // compiled out.
    if constexpr (kSafeRead)
        cookieSizeFromAngle = transfer.IsStoredVersionAtMost(2);
    // Records up to version 2 derive the cookie size from the angle, so 30 degrees give 60. The
    // angle must therefore have been read already.
    if (cookieSizeFromAngle)
        data.m_CookieSize = 2.0f * data.m_SpotAngle;
    else
        transfer.Transfer(data.m_CookieSize, "m_CookieSize");
    transfer.Transfer(data.m_Shadows, "m_Shadows");
    transfer.Transfer(data.m_Cookie, "m_Cookie");
    transfer.Transfer(data.m_DrawHalo, "m_DrawHalo");
    transfer.Align();
    transfer.Transfer(data.m_BakingOutput, "m_BakingOutput");
    if constexpr (kSafeRead)
    {
        // Up to version 6 one flag decides the bake result. It is read after m_BakingOutput, so
        // its values win. A set flag gives type 2 and baked but leaves the mixed mode alone; a
        // clear one sets all three.
        if (transfer.IsStoredVersionAtMost(6))
        {
            uint8_t lightmapped = 0;
            transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
            LightBakingOutput& output = data.m_BakingOutput;
            output.probeOcclusionLightIndex = -1;
            output.occlusionMaskChannel = -1;
            if (lightmapped != 0)
            {
                output.lightmapBakeMode.lightmapBakeType = 2;
                output.isBaked = 1;
            }
            else
            {
                output.lightmapBakeMode.lightmapBakeType = 4;
                output.lightmapBakeMode.mixedLightingMode = 2;
                output.isBaked = 0;
            }
        }
    }
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(data.m_RenderMode, "m_RenderMode");
    // The transfer works on a wrapper that marks the mask as a bit field. A reader fills the
    // wrapper, not the record, hence the copy back.
    BitField cullingMask{data.m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    data.m_CullingMask = cullingMask.m_Bits;
    transfer.Transfer(data.m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(data.m_LightShadowCasterMode, "m_LightShadowCasterMode");
    transfer.Transfer(data.m_AreaSize, "m_AreaSize", kMetaCompactStyle);
    transfer.Transfer(data.m_BounceIntensity, "m_BounceIntensity");
    // Only a reader changes the values, so the table is left alone when writing.
    if constexpr (TransferFunction::kIsReading)
        data.RefreshLightFalloffTable();
    transfer.Transfer(data.m_ColorTemperature, "m_ColorTemperature");
    transfer.Transfer(data.m_UseColorTemperature, "m_UseColorTemperature");
    transfer.Align();
    if constexpr (kSafeRead)
    {
        // A stored 0.5 becomes 1 before the conversion. The order matters, because the gamma curve
        // is not proportional: converting first and doubling afterwards would give another value.
        if (transfer.IsStoredVersionAtMost(5))
        {
            data.m_Intensity *= 2.0f;
            if (IsLinearLightColorSpace())
                data.m_Intensity = ShaderPropertySheet::LinearToGamma(data.m_Intensity);
        }
        // Runs after the two fields were transferred, so the defaults replace whatever they held.
        if (transfer.IsStoredVersionAtMost(7))
        {
            data.m_ColorTemperature = SharedLightValues::kDefaultColorTemperature;
            data.m_UseColorTemperature = 0;
        }
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Light)

namespace
{
// The cast is unchecked; it relies on the binding being registered for the Light type.
Light& AsLight(Object& target)
{
    return static_cast<Light&>(target);
}

template<int Channel>
float GetColorChannel(Light& light)
{
    // Steps from r to the wanted channel, so r, g, b and a must lie side by side in that order.
    return (&light.GetColor().r)[Channel];
}

template<int Channel>
void SetColorChannel(Light& light, float value)
{
    // Starts from the current colour so that the other three channels keep their values; each
    // channel written then runs a full SetColor.
    ColorRGBAf color = light.GetColor();
    (&color.r)[Channel] = value;
    light.SetColor(color);
}

// A curve rarely hits 0 exactly, so values within 0.001 of it count as off: 0.0005 is false, while
// 0.5 and -1 are true.
bool AsBool(float value)
{
    return std::fabs(value) > 0.001f;
}

// The position of an entry is the index that ReadAnimated and WriteAnimated are built with. For an
// area light m_Range is read from the area range, while writing sets the plain range.
const LightAnimatedProperty kLightAnimatedProperties[kLightAnimatedPropertyCount] = {
    {"m_Color.r", LightAnimatedProperty::kFloat, &GetColorChannel<0>, &SetColorChannel<0>},
    {"m_Color.g", LightAnimatedProperty::kFloat, &GetColorChannel<1>, &SetColorChannel<1>},
    {"m_Color.b", LightAnimatedProperty::kFloat, &GetColorChannel<2>, &SetColorChannel<2>},
    {"m_Color.a", LightAnimatedProperty::kFloat, &GetColorChannel<3>, &SetColorChannel<3>},
    {"m_CookieSize", LightAnimatedProperty::kFloat, [](Light& l) { return l.GetCookieSize(); }, [](Light& l, float v) { l.SetCookieSize(v); }},
    {"m_DrawHalo", LightAnimatedProperty::kBool, [](Light& l) { return l.GetDrawHalo() ? 1.0f : 0.0f; },
     [](Light& l, float v) { l.SetDrawHalo(AsBool(v)); }},
    {"m_Intensity", LightAnimatedProperty::kFloat, [](Light& l) { return l.GetIntensity(); }, [](Light& l, float v) { l.SetIntensity(v); }},
    {"m_Range", LightAnimatedProperty::kFloat, [](Light& l) { return l.GetLightType() == Light::kArea ? l.GetAreaRange() : l.GetRange(); },
     [](Light& l, float v) { l.SetRange(v); }},
    {"m_Shadows.m_Strength", LightAnimatedProperty::kFloat, [](Light& l) { return l.GetShadowStrength(); },
     [](Light& l, float v) { l.SetShadowStrength(v); }},
    {"m_Shadows.m_Bias", LightAnimatedProperty::kFloat, [](Light& l) { return l.GetShadowBias(); }, [](Light& l, float v) { l.SetShadowBias(v); }},
    {"m_Shadows.m_NormalBias", LightAnimatedProperty::kFloat, [](Light& l) { return l.GetShadowNormalBias(); },
     [](Light& l, float v) { l.SetShadowNormalBias(v); }},
    {"m_Shadows.m_NearPlane", LightAnimatedProperty::kFloat, [](Light& l) { return l.GetShadowNearPlane(); },
     [](Light& l, float v) { l.SetShadowNearPlane(v); }},
    {"m_SpotAngle", LightAnimatedProperty::kFloat, [](Light& l) { return l.GetSpotAngle(); }, [](Light& l, float v) { l.SetSpotAngle(v); }},
    // Animated as a switch: 1 while a temperature is set.
    {"m_ColorTemperature", LightAnimatedProperty::kBool, [](Light& l) { return l.GetColorTemperature() != 0.0f ? 1.0f : 0.0f; },
     [](Light& l, float v) { l.SetColorTemperature(AsBool(v) ? 1.0f : 0.0f); }},
};

// The animation module reaches each property through the float-property form.
template<int Index>
float ReadAnimated(Object& target, const BoundCurve&)
{
    return kLightAnimatedProperties[Index].get(AsLight(target));
}

template<int Index>
void WriteAnimated(Object& target, const BoundCurve&, float value)
{
    kLightAnimatedProperties[Index].set(AsLight(target), value);
}

// Gives each table entry its own pair of functions, as plain function pointers cannot carry an
// index. Index 4, for example, yields m_CookieSize with ReadAnimated<4> and WriteAnimated<4>.
template<int... Index>
constexpr std::array<AnimatedFloatProperty, sizeof...(Index)> MakeAnimatedFloatProperties(std::integer_sequence<int, Index...>)
{
    return {AnimatedFloatProperty{kLightAnimatedProperties[Index].path, &ReadAnimated<Index>, &WriteAnimated<Index>}...};
}
}

const LightAnimatedProperty* GetLightAnimatedProperties()
{
    return kLightAnimatedProperties;
}

void Light::RegisterAnimationBindings()
{
    IAnimation* animation = GetIAnimation();
    const AnimatedPropertyBindingFactory& factory = GetAnimatedPropertyBindingFactory();
    // Nothing happens without the animation module or a factory, and an existing binding keeps a
    // second call from making another.
    if (animation == nullptr || s_AnimationBinding != nullptr || factory.make == nullptr)
        return;
    // Static, so the pointer passed to the factory stays valid after this function returns.
    static const std::array<AnimatedFloatProperty, kLightAnimatedPropertyCount> properties =
        MakeAnimatedFloatProperties(std::make_integer_sequence<int, kLightAnimatedPropertyCount>());
    s_AnimationBinding = factory.make(properties.data(), int(properties.size()));
    animation->RegisterAnimationBinding(*GetTypeStatic(), kLightAnimationBindingId, s_AnimationBinding);
}

void Light::InitializeClass()
{
    RegisterAllowedFieldRename("Light", "m_IndirectIntensity", "m_BounceIntensity");
    RegisterAllowedFieldRename("Light", "m_Color", "m_ColorFilter");
    RegisterAnimationBindings();
}

void Light::CleanupClass()
{
    if (s_AnimationBinding != nullptr)
        GetAnimatedPropertyBindingFactory().free(s_AnimationBinding);
    // Back to null, so that a later InitializeClass can register again.
    s_AnimationBinding = nullptr;
}

void Light::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    // The two callbacks belong together: the first makes the animation binding that the second
    // frees.
    callbacks.initialize = &Light::InitializeClass;
    callbacks.cleanup = &Light::CleanupClass;
    RegisterObjectClassOf<Light>("Light", "", "Core", 108, kClassFlagSealed, callbacks);
}
