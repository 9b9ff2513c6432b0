/*
 * Holds one scene's fog, ambient, halo and reflection values and pushes them into global rendering
 * state. Loading fills the fields through Transfer, which also upgrades older stored versions, and
 * ApplySettings then derives the final ambient probe and indirect specular colour and writes
 * textures, fog and light defaults. Most setters only store, so a change shows after the matching
 * apply or compute method has run. Two targets are shared by all settings objects: the device's
 * built-in parameter block and the global shader context, where the last one applied wins. The
 * class hooks at the end start and stop the managers this depends on and subscribe to scene
 * changes.
 */
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneLightingSettingsRegistry.h"
#include <algorithm>
#include <cmath>
#include <type_traits>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/CustomRenderTextureManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/GfxDevice/CubeFaceSphericalHarmonics.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"

RTTI RenderSettings::s_TypeRecord;

namespace
{
// Positions in the global keyword set. ApplyFog leaves at most one of the three enabled.
constexpr int kFogLinearKeyword = 17;
constexpr int kFogExpKeyword = 18;
constexpr int kFogExp2Keyword = 19;

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

float GammaToLinear(float value)
{
    return ShaderPropertySheet::GammaToLinear(value);
}

float LinearToGamma(float value)
{
    return ShaderPropertySheet::LinearToGamma(value);
}

ColorRGBAf RgbToLinear(const ColorRGBAf& c)
{
    // Alpha is not a colour channel and passes through unconverted.
    return ColorRGBAf(GammaToLinear(c.r), GammaToLinear(c.g), GammaToLinear(c.b), c.a);
}

// To linear only when the project renders in linear space.
ColorRGBAf ToActiveSpace(const ColorRGBAf& c)
{
    return IsLinearColorSpace() ? RgbToLinear(c) : c;
}

Vector4f AsVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}

void SetBuiltinVector(BuiltinShaderParamValues& values, const char* name, const Vector4f& value)
{
    // A name that is not a built-in vector is skipped silently, so a misspelt one shows up only as
    // a value that never changes.
    int index = 0;
    if (FindBuiltinVector(name, index))
        values.vectors[index] = value;
}

template<class T>
bool Resolves(const PPtr<T>& reference)
{
    // A set reference whose object cannot be found counts as unresolved, just as an empty one
    // does. Callers then take their path for no skybox.
    return reference.GetInstanceID() != 0 && Object::IDToPointer(reference.GetInstanceID()) != nullptr;
}

// A channel that is not a number of the range (NaN or either infinity, as damaged scene data
// may hold) takes the lower bound, as the light setters store such values.
uint8_t ToByte(float c)
{
    return IsFinite(c) ? NormalizedFloatToByte(c) : 0;
}

// Both scene arguments are ignored and the manager table decides, so the slot must already hold
// the new scene's settings when this callback runs.
void OnActiveSceneChanged(RuntimeSceneManager*, ZelkoScene*, ZelkoScene*)
{
    // A scene without render settings leaves the global state as the last one set it.
    if (RenderSettings* settings = GetRenderSettings())
        settings->ApplySettings();
}
}

RenderSettings::~RenderSettings()
{
    // Destroyed settings of a scene that never unloaded must not stay listed for the report.
    if (SceneLightingSettingsRegistry* registry = GetSceneLightingSettingsRegistry())
        registry->ForgetSettings(this);
}

RenderSettings::RenderSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
    // SetResetValues does not touch the probes, so they are cleared here.
    m_AmbientProbe.Clear();
    m_FinalAmbientProbe.Clear();
    // A loaded object overwrites these; the spot cookie stays empty until Reset or the first apply.
    SetResetValues();
}

// Shared by the constructor and Reset. The two probes, the skybox material, the generated
// reflection and the sun are left alone, so a Reset keeps whatever they hold.
void RenderSettings::SetResetValues()
{
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_UseRadianceAmbientProbe = 0;
    m_SubtractiveShadowColor = ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f);
    m_HaloStrength = kDefaultHaloStrength;
    m_FlareStrength = kDefaultFlareStrength;
    m_FlareFadeSpeed = kDefaultFlareFadeSpeed;
    m_Fog = 0;
    m_FogMode = kFogExponentialSquared;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    m_HaloTexture = PPtr<Texture2D>();
    m_CustomReflection = PPtr<Cubemap>();
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

void RenderSettings::Reset()
{
    Super::Reset();
    SetResetValues();
    // Only the ID is stored here. If it does not resolve to a texture later, ApplySettings asks
    // for the resource by name.
    const int32_t softID = GetBuiltinResourceManager().GetResourceInstanceID(Texture2D::GetTypeStatic(), "Soft.psd");
    m_SpotCookie = PPtr<Texture2D>(softID);
}

int32_t RoundReflectionResolution(int32_t resolution)
{
    // Clamped first: the rounding below cannot overflow or see a negative value then, and every
    // value inside the range rounds as before.
    const uint32_t value = uint32_t(std::clamp(resolution, int32_t(16), int32_t(2048)));
    uint32_t upper = 1;
    // Stops at the smallest power of two not below the value, so the value lies between upper / 2
    // and upper. For 90 the bounds are 64 and 128, the distances 26 and 38, and the result 64; for
    // 96 both distances are 32 and the result is 128.
    while (upper < value)
        upper <<= 1;
    const uint32_t lower = upper >> 1;
    const uint32_t rounded = (value - lower < upper - value) ? lower : upper;
    return std::clamp(int32_t(rounded), int32_t(16), int32_t(2048));
}

void RenderSettings::CheckConsistency()
{
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    // std::clamp returns a NaN unchanged, since both of its comparisons are false, so NaN needs
    // this separate step.
    if (std::isnan(m_FogDensity))
        m_FogDensity = 0.0f;
    if (std::isnan(m_HaloStrength))
        m_HaloStrength = 0.0f;
    m_DefaultReflectionResolution = RoundReflectionResolution(m_DefaultReflectionResolution);
    // Written as a negated comparison so that a NaN end is replaced too. A start of 50 with an end
    // of 20 gives an end of 50.01.
    if (!(m_LinearFogEnd >= m_LinearFogStart + 0.01f))
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, int32_t(1), int32_t(5));
}

void RenderSettings::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // Settings that are not the ones in the manager slot must not overwrite the global state on
    // load; they are applied once their scene becomes the active one.
    if (mode == 0 && GetRenderSettings() == this)
        ApplySettings();
}

// Stores only. The final probe follows at the next ComputeFinalAmbientProbe and the device vectors
// at the next SetupAmbient.
void RenderSettings::SetAmbientColors(const ColorRGBAf& sky, const ColorRGBAf& equator, const ColorRGBAf& ground)
{
    m_AmbientSkyColor = sky;
    m_AmbientEquatorColor = equator;
    m_AmbientGroundColor = ground;
}

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog ? 1 : 0;
    // Unlike the inline fog setters this one applies at once, which also pushes any mode, colour,
    // density or range stored since the last apply.
    ApplyFog();
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    // The cast makes an ID that resolves to an object of another type count as no cookie.
    return m_SpotCookie.GetInstanceID() != 0 ? dynamic_pptr_cast<Texture2D>(Object::IDToPointer(m_SpotCookie.GetInstanceID())) : nullptr;
}

Light* RenderSettings::GetSun() const
{
    // An explicitly chosen sun is returned whatever its light type; only the search below insists
    // on directional lights.
    if (m_Sun.GetInstanceID() != 0)
        if (Light* sun = dynamic_pptr_cast<Light>(Object::IDToPointer(m_Sun.GetInstanceID())))
            return sun;
    LightManager* manager = LightManager::Get();
    if (manager == nullptr)
        return nullptr;
    // The brightest directional light; the first of equal ones.
    Light* brightest = nullptr;
    // Starts below zero so that a black light or one of zero intensity, with a luminance of 0, can
    // still be chosen when there is nothing brighter.
    float best = -1.0f;
    List& lights = manager->GetLights();
    for (ListElement* e = lights.First(); e != lights.GetHead(); e = e->GetNext())
    {
        Light& light = LightManager::LightOf(*e);
        if (light.GetLightType() != Light::kDirectional)
            continue;
        const ColorRGBAf& c = light.GetColor();
        // Weighted by how bright each channel looks: pure red at intensity 1 scores 0.3 and beats
        // pure green at intensity 0.5, which scores 0.295.
        const float luminance = (c.r * 0.3f + c.g * 0.59f + c.b * 0.11f) * light.GetIntensity();
        if (luminance > best)
        {
            best = luminance;
            brightest = &light;
        }
    }
    return brightest;
}

// Picks one of three sources: the stored probe scaled for a skybox, the stored probe as it is for
// custom mode, or a probe built from the ambient colours. The ambient intensity acts only on the
// first.
void RenderSettings::ComputeFinalAmbientProbe()
{
    if (m_AmbientMode == kAmbientSkybox && Resolves(m_SkyboxMaterial))
    {
        // The intensity is held as a gamma value and converted in either colour space, so 1 leaves
        // the probe as it is while 0.2 scales it by about 0.033.
        const float scale = GammaToLinear(m_AmbientIntensity);
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            m_FinalAmbientProbe.sh[i] = m_AmbientProbe.sh[i] * scale;
        return;
    }
    if (m_AmbientMode == kAmbientCustom)
    {
        m_FinalAmbientProbe = m_AmbientProbe;
        return;
    }
    // The colours are gamma values: they reach the shaders as the other colours of the settings
    // do, converted to linear only when the project renders in linear space (a gamma-space frame
    // given linear ambient draws it far too dark: 0.2 would light as 0.033).
    const ColorRGBAf sky = ToActiveSpace(m_AmbientSkyColor);
    ColorRGBAf equator = ToActiveSpace(m_AmbientEquatorColor);
    ColorRGBAf ground = ToActiveSpace(m_AmbientGroundColor);
    // Skybox mode gets here only when its material does not resolve, and then lights like flat
    // mode, from the sky colour alone.
    if (m_AmbientMode == kAmbientSkybox || m_AmbientMode == kAmbientFlat)
        equator = ground = sky;

    // Both ways below add into the probe, so without this the previous result would stay in the
    // sum.
    m_FinalAmbientProbe.Clear();
    if (m_UseRadianceAmbientProbe != 0)
    {
        // The equator colour lights every direction, and the lights from above and below add only
        // the difference to it. With sky 0.5, equator 0.2 and ground 0.1 that is 0.2 all round,
        // 0.3 from above and -0.1 from below; with three equal colours both lights are zero.
        m_FinalAmbientProbe.AddAmbient(equator);
        m_FinalAmbientProbe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f),
                                                ColorRGBAf(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, sky.a - equator.a));
        m_FinalAmbientProbe.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f), ColorRGBAf(ground.r - equator.r, ground.g - equator.g,
                                                                                         ground.b - equator.b, ground.a - equator.a));
        return;
    }
    // The order must match kCubeFaceBases: sky is the up face at index 2, ground the down face at
    // index 3, and the four sides take the equator.
    const ColorRGBAf faces[6] = {equator, equator, sky, ground, equator, equator};
    for (int face = 0; face < 6; ++face)
    {
        // Alpha comes first to match the ARGB32 format passed below. Going through bytes rounds
        // each channel to one of 256 steps, which the radiance path above does not do.
        const uint8_t texel[4] = {ToByte(faces[face].a), ToByte(faces[face].r), ToByte(faces[face].g), ToByte(faces[face].b)};
        uint8_t pixels[16];
        for (int i = 0; i < 4; ++i)
            std::copy(texel, texel + 4, pixels + 4 * i);
        // Each face is a 2 by 2 image of one colour: 4 bytes a pixel, 8 a row, 16 in all, which is
        // the size of the pixel buffer.
        CubeFaceImage image{kCubeFaceFormatARGB32, 2, 8, pixels};
        AddCubeFaceToSphericalHarmonics(m_FinalAmbientProbe, image, kCubeFaceBases[face], false);
    }
}

void RenderSettings::ComputeIndirectSpecularColor()
{
    if (!Resolves(m_SkyboxMaterial))
    {
        m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    // Each channel has nine coefficients, so 0, 9 and 18 are the constant terms of red, green and
    // blue. They come from the stored probe, not the final one, so the ambient intensity has no
    // effect here.
    const float r = m_AmbientProbe.sh[0] * m_ReflectionIntensity;
    const float g = m_AmbientProbe.sh[9] * m_ReflectionIntensity;
    const float b = m_AmbientProbe.sh[18] * m_ReflectionIntensity;
    // The result is stored already in the project's colour space, with the reflection intensity in
    // alpha. SetupAmbient relies on that and sends it unconverted.
    if (IsLinearColorSpace())
        m_IndirectSpecularColor = ColorRGBAf(r, g, b, m_ReflectionIntensity);
    else
        m_IndirectSpecularColor = ColorRGBAf(LinearToGamma(r), LinearToGamma(g), LinearToGamma(b), m_ReflectionIntensity);
}

void RenderSettings::ApplyFog()
{
    // Without a device the keywords are left alone too, so fog stays as it was until the next
    // apply with a device.
    if (!IsGfxDevice())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // Mode 0 stands for fog switched off, whatever mode is stored.
    const int32_t mode = m_Fog != 0 ? m_FogMode : 0;
    if (mode == 0)
    {
        SetBuiltinVector(values, "zelko_FogStart", Vector4f(10000.0f, 10000.0f, 10000.0f, 10000.0f));
        SetBuiltinVector(values, "zelko_FogEnd", Vector4f(20000.0f, 20000.0f, 20000.0f, 20000.0f));
        SetBuiltinVector(values, "zelko_FogDensity", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        SetBuiltinVector(values, "zelko_FogParams", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
    else
    {
        SetBuiltinVector(values, "zelko_FogStart", Vector4f(m_LinearFogStart, m_LinearFogStart, m_LinearFogStart, m_LinearFogStart));
        SetBuiltinVector(values, "zelko_FogEnd", Vector4f(m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd));
        SetBuiltinVector(values, "zelko_FogDensity", Vector4f(m_FogDensity, m_FogDensity, m_FogDensity, m_FogDensity));
        // The first two values serve the exponential modes and are written in linear mode as well:
        // a density of 0.01 gives about 0.0120 and 0.0144. The last two stay zero outside linear
        // mode.
        Vector4f params(m_FogDensity * 1.2011224f, m_FogDensity * 1.4426950f, 0.0f, 0.0f);
        if (mode == kFogLinear)
        {
            const float d = m_LinearFogEnd - m_LinearFogStart;
            // distance * z + w falls from 1 at the start to 0 at the end. For a range of 100 to
            // 300, inv is 0.005, z is -0.005 and w is 1.5, which gives 1 at 100 and 0 at 300.
            // SetLinearFog stores unchecked values, so an empty range can arrive here and must not
            // divide by zero.
            const float inv = std::fabs(d) > 0.0001f ? 1.0f / d : 0.0f;
            params.z = -inv;
            params.w = m_LinearFogEnd * inv;
        }
        SetBuiltinVector(values, "zelko_FogParams", params);
    }
    SetBuiltinVector(values, "zelko_FogColor", AsVector(ToActiveSpace(m_FogColor)));
    values.dirty = 1;

    // All three go off before one goes on, or a change from linear to exponential would leave two
    // enabled. A stored mode outside 1 to 3 enables none, though its vectors have been written.
    ShaderKeywordSet& keywords = GetGlobalShaderContext().m_Keywords;
    keywords.Disable(kFogLinearKeyword);
    keywords.Disable(kFogExpKeyword);
    keywords.Disable(kFogExp2Keyword);
    if (mode == kFogLinear)
        keywords.Enable(kFogLinearKeyword);
    else if (mode == kFogExponential)
        keywords.Enable(kFogExpKeyword);
    else if (mode == kFogExponentialSquared)
        keywords.Enable(kFogExp2Keyword);
}

ColorRGBAf RenderSettings::GetLegacyAmbient() const
{
    const ColorRGBAf c = ToActiveSpace(m_AmbientSkyColor);
    // Halved after the conversion, because the gamma curve is not a straight line and halving
    // first would give another result. Alpha is halved along with the colour.
    return ColorRGBAf(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f);
}

void RenderSettings::SetupAmbient() const
{
    if (!IsGfxDevice())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    SetBuiltinVector(values, "glstate_lightmodel_ambient", AsVector(GetLegacyAmbient()));
    // The three colours go out as stored in every ambient mode. The flat mode's replacement of
    // equator and ground by sky happens only inside the final probe.
    SetBuiltinVector(values, "zelko_AmbientSky", AsVector(ToActiveSpace(m_AmbientSkyColor)));
    SetBuiltinVector(values, "zelko_AmbientEquator", AsVector(ToActiveSpace(m_AmbientEquatorColor)));
    SetBuiltinVector(values, "zelko_AmbientGround", AsVector(ToActiveSpace(m_AmbientGroundColor)));
    SetBuiltinVector(values, "zelko_IndirectSpecColor", AsVector(m_IndirectSpecularColor));
    SetBuiltinVector(values, "zelko_ShadowColor", AsVector(ToActiveSpace(m_SubtractiveShadowColor)));
    values.dirty = 1;
}

void RenderSettings::ApplyHaloTexture()
{
    Texture2D* halo = m_HaloTexture.GetInstanceID() != 0 ? dynamic_pptr_cast<Texture2D>(Object::IDToPointer(m_HaloTexture.GetInstanceID())) : nullptr;
    // Covers an unset texture, an unresolved one and an object of another type. The fallback is
    // not written to the field, unlike the spot cookie's in ApplySettings.
    if (halo == nullptr)
        halo = BuiltinTextures::Halo();
    GetGlobalShaderContext().m_Properties.SetTexture(TexturePropertyName(FastPropertyName(FastPropertyName::Make("_HaloFalloff"))), halo);
}

void RenderSettings::UpdateLightHalosAndFlares(int kind)
{
    LightManager* manager = LightManager::Get();
    if (manager == nullptr)
        return;
    List& lights = manager->GetLights();
    for (ListElement* e = lights.First(); e != lights.GetHead();)
    {
        // Updating may not unlink the light, but take the next link first all the same.
        ListElement* next = e->GetNext();
        Light& light = LightManager::LightOf(*e);
        // Only 1 and 2 narrow the work: kind 0 passes both tests, so each light updates its halo
        // and then its flare.
        if (kind != 2)
            light.UpdateHalo();
        if (kind != 1)
            light.UpdateFlare();
        e = next;
    }
}

void RenderSettings::ApplySettings()
{
    // These properties are global, so a shader that draws before a light has written its own
    // values reads the ones set here: white textures and a zero light colour.
    ShaderPropertySheet& globals = GetGlobalShaderContext().m_Properties;
    globals.SetTexture(TexturePropertyName(FastPropertyName(FastPropertyName::Make("_LightTextureB0"))), BuiltinTextures::Attenuation());
    globals.SetTexture(TexturePropertyName(FastPropertyName(FastPropertyName::Make("_LightTexture0"))), BuiltinTextures::White());
    globals.SetTexture(TexturePropertyName(FastPropertyName(FastPropertyName::Make("_ShadowMapTexture"))), BuiltinTextures::White());
    globals.SetFloat(FastPropertyName(FastPropertyName::Make("_LightAsQuad")), 0, 0.0f);
    globals.SetVector(FastPropertyName(FastPropertyName::Make("_LightPos")), Vector4f(0.0f, 0.0f, 0.0f, 1.0f), 0);
    globals.SetVector(FastPropertyName(FastPropertyName::Make("_LightDir")), Vector4f(0.0f, 0.0f, 1.0f, 0.0f), 0);
    globals.SetVector(FastPropertyName(FastPropertyName::Make("_LightColor")), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
    globals.SetVector(FastPropertyName(FastPropertyName::Make("zelko_Lightmap_HDR")), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
    globals.SetVector(FastPropertyName(FastPropertyName::Make("zelko_DynamicLightmap_HDR")), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);

    if (GetSpotCookie() == nullptr)
    {
        Texture2D* soft = GetBuiltinResourceManager().GetResource<Texture2D>("Soft.psd");
        // The replacement is kept in the serialized field. If the resource is not found the field
        // becomes empty and the next apply tries again.
        m_SpotCookie = PPtr<Texture2D>(soft != nullptr ? soft->GetInstanceID() : 0);
    }
    ComputeFinalAmbientProbe();
    ApplyFog();
    ApplyHaloTexture();
    UpdateLightHalosAndFlares(0);
    // Every mode other than 0 selects the custom cubemap, and an unset reference passes on an ID
    // of 0.
    const int32_t reflection = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection.GetInstanceID() : m_CustomReflection.GetInstanceID();
    ReflectionProbes::SetDefaultReflection(reflection, m_ReflectionIntensity);
    // Only stores the colour; it reaches the device when SetupAmbient runs.
    ComputeIndirectSpecularColor();
}

// One body serves reading, writing and the other transfers, so the names and order here define the
// stored layout. A change to them needs a new kClassVersion and an upgrade step below.
template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_Fog, "m_Fog");
    // The flag before this is a single byte. Readers and writers both align here, so removing the
    // call would shift the fields that follow in binary data.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SubtractiveShadowColor, "m_SubtractiveShadowColor");
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
    transfer.Transfer(m_Sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");
    transfer.Transfer(m_UseRadianceAmbientProbe, "m_UseRadianceAmbientProbe");
    // The upgrades exist only in the safe-read instantiation. They build on each other from oldest
    // to newest: data of version 1 passes through every step, so their order must stay.
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            ColorRGBAf ambient = m_AmbientSkyColor;
            transfer.Transfer(ambient, "m_AmbientLight");
            m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
            m_AmbientMode = kAmbientFlat;
        }
        // Flat mode lights from the sky colour alone, so the equator colour that these versions
        // hold for it moves there.
        if (transfer.IsStoredVersionAtMost(4) && m_AmbientMode == kAmbientFlat)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        if (transfer.IsStoredVersionAtMost(5))
        {
            // ComputeFinalAmbientProbe converts the intensity from gamma to linear, so the inverse
            // applied here makes a stored 0.5 act as 0.5 again.
            if (m_AmbientMode != kAmbientTrilight && IsLinearColorSpace())
                m_AmbientIntensity = LinearToGamma(m_AmbientIntensity);
            m_ReflectionIntensity = LinearToGamma(m_ReflectionIntensity);
        }
        if (transfer.IsStoredVersionAtMost(6))
        {
            // The colour paths ignore the intensity, so it is multiplied into the colours once:
            // 0.4 at intensity 0.5 becomes 0.2. This uses the intensity as the step above left it,
            // and the field keeps its value for the skybox path.
            const float k = m_AmbientIntensity;
            for (ColorRGBAf* c : {&m_AmbientSkyColor, &m_AmbientEquatorColor, &m_AmbientGroundColor})
                *c = ColorRGBAf(c->r * k, c->g * k, c->b * k, c->a * k);
        }
        if (transfer.IsStoredVersionAtMost(7))
            transfer.Transfer(m_SubtractiveShadowColor, "m_MixedShadowColor");
        // Keeps older scenes on the cube-face way of building the ambient probe.
        if (transfer.IsStoredVersionAtMost(8))
            m_UseRadianceAmbientProbe = 0;
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(RenderSettings)

RenderSettings* GetRenderSettings()
{
    // The cast is unchecked and relies on this slot holding nothing but RenderSettings; an empty
    // slot comes through as null.
    return static_cast<RenderSettings*>(GetManagerFromTable(kRenderSettingsSlot));
}

float ComputeExp2FogFactor(float density, float distance)
{
    // The result is the share of fog, 0 at the camera and rising towards 1: density 0.01 at
    // distance 100 gives x = 1 and about 0.632.
    const float x = density * distance;
    return 1.0f - std::exp(-(x * x));
}

void RenderSettings::InitializeClass()
{
    // The second name of each pair is one that Transfer asks for; m_AmbientLight is read only by
    // its version 1 step.
    RegisterAllowedFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterAllowedFieldRename("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    LightManager::RegisterTransformChangeSystem();
    ReflectionProbes::InitializeClass();
    ReflectionProbeAnchorManager::InitializeClass();
    LightProbeProxyVolumeManager::InitializeClass();
    InitializeCustomRenderTextureManager();
    GetGlobalCallbacks().activeSceneChanged.Register(&OnActiveSceneChanged);
}

void RenderSettings::PostInitializeClass()
{
    // ApplySettings binds these textures and falls back on the halo one, so they must exist before
    // any settings are applied.
    BuiltinTextures::Create();
}

void RenderSettings::CleanupClass()
{
    // Unsubscribed first, so a scene change during the teardown cannot apply settings that use the
    // managers and textures released below. It must be given the same function that
    // InitializeClass registered.
    GetGlobalCallbacks().activeSceneChanged.Unregister(&OnActiveSceneChanged);
    LightManager::Cleanup();
    ReflectionProbes::CleanupClass();
    ReflectionProbeAnchorManager::CleanupClass();
    LightProbeProxyVolumeManager::CleanupClass();
    CleanupCustomRenderTextureManager();
    BuiltinTextures::Reset();
}

// Only hands over the three hooks; none of them runs here.
void RenderSettings::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &RenderSettings::InitializeClass;
    callbacks.postInitialize = &RenderSettings::PostInitializeClass;
    callbacks.cleanup = &RenderSettings::CleanupClass;
    RegisterObjectClassOf<RenderSettings>("RenderSettings", "", "Core", 104, kClassFlagNone, callbacks);
}
