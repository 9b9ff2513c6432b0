/*
 * Holds the project-wide rendering options, streams them to and from storage, and turns the
 * built-in shader slots into shaders and materials that passes can draw with. Callers name a slot
 * by its public type number, which kSlotOfType translates into the stored position. The free
 * functions at the end start from the manager table, so they return null when no settings object
 * is there. Materials made for a slot are remembered by the caller and not by the settings. A
 * change of either light switch, through a setter or through a read, is passed on to the loaded
 * lights.
 */
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/ShaderProgramBlob.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

RTTI GraphicsSettings::s_TypeRecord;

// The slot of each built-in shader type number.
const int GraphicsSettings::kSlotOfType[GraphicsSettings::kBuiltinShaderCount] = {
    GraphicsSettings::kDeferred,           GraphicsSettings::kDeferredReflections, GraphicsSettings::kLegacyDeferred,
    GraphicsSettings::kScreenSpaceShadows, GraphicsSettings::kDepthNormals,        GraphicsSettings::kMotionVectors,
    GraphicsSettings::kLightHalo,          GraphicsSettings::kLensFlare};

namespace
{
constexpr uint32_t kBuiltinMaterialHideFlags = 61;

// Tells every loaded light the lights' intensity convention.
void NotifyLights(bool useLinearIntensity)
{
    // The list of found lights is temporary memory that lives only for this call. The static_cast
    // below relies on the search being limited to the Light type.
    dynamic_array<Object*> lights(kMemTempAlloc);
    Object::FindObjectsOfType(Light::GetTypeStatic(), lights, false);
    for (Object* light : lights)
        static_cast<Light*>(light)->OnLightIntensityConventionChanged(useLinearIntensity);
}
}

template<class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
}

template<class TransferFunction>
void TierGraphicsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderingPath, "renderingPath");
    transfer.Transfer(hdrMode, "hdrMode");
    transfer.Transfer(realtimeGICPUUsage, "realtimeGICPUUsage");
    transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
    transfer.Transfer(prefer32BitShadowMaps, "prefer32BitShadowMaps");
    transfer.Transfer(enableLPPV, "enableLPPV");
    transfer.Transfer(useHDR, "useHDR");
    // The four flags come after three 32-bit values; aligning here lets whatever is stored next,
    // such as the following tier, start on an aligned position.
    transfer.Align();
}

template<class TransferFunction>
void PlatformShaderDefines::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(shaderPlatform, "shaderPlatform");
    transfer.Transfer(defines[0], "defines_Tier1");
    transfer.Transfer(defines[1], "defines_Tier2");
    transfer.Transfer(defines[2], "defines_Tier3");
}

// The shader slots and tiers are not listed because their own member initializers apply: every
// slot starts at mode 1 with its default shader reference, and the tiers start at zero.
GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AlwaysIncludedShaders(label), m_PreloadedShaders(label), m_ShaderDefinesPerShaderCompiler(label),
      m_TransparencySortMode(0), m_TransparencySortAxis(0.0f, 0.0f, 1.0f), m_LightsUseLinearIntensity(false),
      m_LightsUseColorTemperature(false)
{
}

// One body serves reading, writing and the other transfer kinds, so the order of the calls is the
// order of the stored fields. Moving, adding or renaming a call changes the stored layout, and
// such a change has to be weighed together with the version number.
template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(12);
    transfer.Transfer(m_BuiltinShaders[kDeferred], "m_Deferred");
    transfer.Transfer(m_BuiltinShaders[kDeferredReflections], "m_DeferredReflections");
    transfer.Transfer(m_BuiltinShaders[kScreenSpaceShadows], "m_ScreenSpaceShadows");
    transfer.Transfer(m_BuiltinShaders[kLegacyDeferred], "m_LegacyDeferred");
    // Stored before the motion vectors, though it follows them in memory.
    transfer.Transfer(m_BuiltinShaders[kDepthNormals], "m_DepthNormals");
    transfer.Transfer(m_BuiltinShaders[kMotionVectors], "m_MotionVectors");
    transfer.Transfer(m_BuiltinShaders[kLightHalo], "m_LightHalo");
    transfer.Transfer(m_BuiltinShaders[kLensFlare], "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Align();
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Align();
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_CustomRenderPipeline, "m_CustomRenderPipeline");
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis");
    // Array index 0 is stored under the name Tier1, so GetTierSettings(0) returns what was stored
    // as m_TierSettings_Tier1.
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
    transfer.Transfer(m_ShaderDefinesPerShaderCompiler, "m_ShaderDefinesPerShaderCompiler");
    transfer.Align();
    // Both switches are remembered before they are overwritten, because the lights are told only
    // about a real change.
    const bool linearBefore = m_LightsUseLinearIntensity;
    const bool temperatureBefore = m_LightsUseColorTemperature;
    transfer.Transfer(m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
    transfer.Transfer(m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
    if constexpr (TransferFunction::kIsReading)
    {
        // Only the safe read asks for the stored version. Data of version 10 or lower ends with
        // both switches off, whatever it held; version 11 keeps its values. This has to come
        // before the comparisons below, so that lights hear the final values.
        if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
            if (transfer.IsStoredVersionAtMost(10))
                m_LightsUseLinearIntensity = m_LightsUseColorTemperature = false;
        if (m_LightsUseLinearIntensity != linearBefore)
            NotifyLights(m_LightsUseLinearIntensity);
        // The light callback takes only the intensity convention, so a change of the temperature
        // switch sends the current intensity value again. When both switches change, each light is
        // called twice with the same value.
        if (m_LightsUseColorTemperature != temperatureBefore)
            NotifyLights(m_LightsUseLinearIntensity);
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(GraphicsSettings)

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type) const
{
    // Type 2 gives stored slot 3 and type 3 gives stored slot 2, since the two orders differ. The
    // range test comes first, so -1 or 8 never indexes the table.
    return m_BuiltinShaders[type >= 0 && type < kBuiltinShaderCount ? kSlotOfType[type] : kDeferred];
}

void GraphicsSettings::SetBuiltinShaderSettings(int type, const BuiltinShaderSettings& settings)
{
    // The fallback holds for writing too: a number outside 0 to 7 overwrites the deferred slot.
    m_BuiltinShaders[type >= 0 && type < kBuiltinShaderCount ? kSlotOfType[type] : kDeferred] = settings;
}

void GraphicsSettings::Reset()
{
    Super::Reset();
    // Only the mode is written, which is why the shader reference of a slot survives a reset.
    for (BuiltinShaderSettings& slot : m_BuiltinShaders)
        slot.m_Mode = 1;
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
}

void GraphicsSettings::SetLightsUseLinearIntensity(bool value)
{
    if (value == m_LightsUseLinearIntensity)
        return;
    // The member is stored before the lights are called, so a light that asks the settings during
    // the callback reads the new value.
    m_LightsUseLinearIntensity = value;
    NotifyLights(value);
}

void GraphicsSettings::SetLightsUseColorTemperature(bool value)
{
    if (value == m_LightsUseColorTemperature)
        return;
    m_LightsUseColorTemperature = value;
    NotifyLights(m_LightsUseLinearIntensity);
}

// Needs a graphics device, because the platform number is derived from the device's renderer;
// without one the current defines stay as they are.
void GraphicsSettings::ApplyPlatformShaderDefines()
{
    if (!IsGfxDevice())
        return;
    const int32_t platform = int32_t(GetShaderCompilerPlatform(GetGfxDeviceRenderer()));
    for (const PlatformShaderDefines& defines : m_ShaderDefinesPerShaderCompiler)
        if (defines.shaderPlatform == platform)
        {
            // The entry is copied and the first match wins. Later changes to the list reach the
            // current defines only through another call.
            m_CurrentPlatformDefines = defines;
            return;
        }
}

void GraphicsSettings::WarmupPreloadedShaders()
{
    // A reference that does not resolve, or resolves to an object of another type, gives null and
    // is skipped.
    for (const PPtr<ShaderVariantCollection>& reference : m_PreloadedShaders)
        if (ShaderVariantCollection* collection = dynamic_pptr_cast<ShaderVariantCollection>(Object::IDToPointer(reference.GetInstanceID())))
            collection->WarmUp();
}

void GetBuiltinShaderMaterial(Shader* shader, Material*& cache, int requiredPassCount)
{
    if (shader == nullptr)
        return;
    const Tessik::IntShader* model = shader->GetRuntimeShader();
    // This check runs before the cache is touched, so a refused shader neither creates a material
    // nor replaces the shader of an existing one.
    ZELKO_FAIL_IF_OBJECT_VOID(model == nullptr || model->GetSubShaders().empty() || shader->GetActivePassCount() < requiredPassCount,
                              shader->GetInstanceID(), "This custom render path shader needs to have at least %i passes.",
                              requiredPassCount);
    if (cache != nullptr)
    {
        // Setting the shader only when it differs spares a needless SetShader on every later call.
        if (cache->GetShader() != shader)
            cache->SetShader(shader);
        return;
    }
    cache = Material::CreateFromShader(shader, kBuiltinMaterialHideFlags);
}

Material* GetBuiltinSlotMaterial(int type, int32_t& materialID, int requiredPassCount)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& slot = settings->GetBuiltinShaderSettings(type);
    // Leaving here keeps materialID, so a slot that is switched off and on again can find its
    // earlier material.
    if (slot.m_Mode == 0)
        return nullptr;
    Shader* shader = dynamic_pptr_cast<Shader>(Object::IDToPointer(slot.m_Shader.GetInstanceID()));
    // Looking the material up by ID on each call means a destroyed one comes back as null, and the
    // next call below makes a new one instead of using a dead pointer.
    Material* material = materialID != 0 ? dynamic_pptr_cast<Material>(Object::IDToPointer(materialID)) : nullptr;
    GetBuiltinShaderMaterial(shader, material, requiredPassCount);
    // The ID is written back even when the material is then refused, so the cached object is not
    // lost.
    materialID = material != nullptr ? material->GetInstanceID() : 0;
    // A refused shader leaves an earlier material in the cache: it draws nothing either.
    if (material == nullptr || shader == nullptr || material->GetShader() != shader || shader->GetActivePassCount() < requiredPassCount)
        return nullptr;
    return material;
}

Shader* GetBuiltinSlotShader(int type)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& slot = settings->GetBuiltinShaderSettings(type);
    return slot.m_Mode != 0 ? dynamic_pptr_cast<Shader>(Object::IDToPointer(slot.m_Shader.GetInstanceID())) : nullptr;
}

void GraphicsSettings::InitializeClass()
{
    // The render manager is set up and torn down with this class, through the callbacks given in
    // RegisterClass.
    InitializeRenderManager();
}

void GraphicsSettings::CleanupClass()
{
    CleanupRenderManager();
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    // The cast gives null when the table entry is not a GraphicsSettings, so callers have to test
    // the result.
    return dynamic_pptr_cast<GraphicsSettings>(GetManagerFromTable(kGraphicsSettingsSlot));
}

void GraphicsSettings::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &GraphicsSettings::InitializeClass;
    callbacks.cleanup = &GraphicsSettings::CleanupClass;
    RegisterObjectClassOf<GraphicsSettings>("GraphicsSettings", "", "Core", 30, kClassFlagNone, callbacks);
}
