#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Material;
class MonoBehaviour;
class Shader;
class ShaderVariantCollection;

// The shader a built-in rendering feature uses; mode 0 switches the feature off. Plain data.
struct BuiltinShaderSettings
{
    int32_t m_Mode = 1;
    PPtr<Shader> m_Shader;
    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The rendering options of one device tier. Plain data.
struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0;
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;
    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The shader defines of one shader compiler platform, a word of define bits per tier. Plain data.
struct PlatformShaderDefines
{
    int32_t shaderPlatform = 0;
    uint32_t defines[3] = {0, 0, 0};
    static const char* GetTypeString() { return "PlatformShaderDefines"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The project's graphics settings (manager-table slot 6): the shader of each built-in rendering
// feature, the shaders that are always present (loaded with the global managers, so that shaders
// found by name, such as the GUI's, exist without any scene naming them), the per-tier options,
// the per-platform shader defines, the transparency sort and the two light switches. Stored,
// read back and remapped; the render paths that read the slots and tiers do not exist yet.
// Main thread only.
class GraphicsSettings : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    static constexpr int kBuiltinShaderCount = 8;
    // The built-in shader type numbers the slot calls take (the stored slots lie in another order).
    enum BuiltinShaderType
    {
        kDeferredShadingShader = 0,
        kDeferredReflectionsShader = 1,
        kLegacyDeferredShader = 2,
        kScreenSpaceShadowsShader = 3,
        kDepthNormalsShader = 4,
        kMotionVectorsShader = 5,
        kLightHaloShader = 6,
        kLensFlareShader = 7
    };

    GraphicsSettings(MemLabelId label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Every slot on (mode 1), no preloaded collections, zero tiers, the default sort and both light
    // switches off; the slot shaders, the always-included shaders and the defines stay.
    void Reset() override;
    static void InitializeClass();
    static void CleanupClass();

    // Copies the defines of the device's shader compiler platform into the current defines (they
    // stay as they are when no entry names that platform).
    void ApplyPlatformShaderDefines();
    // Warms up each preloaded shader variant collection that resolves (loading it), in list order.
    void WarmupPreloadedShaders();
    const PlatformShaderDefines& GetCurrentPlatformShaderDefines() const { return m_CurrentPlatformDefines; }

    // The slot of a built-in shader type number (0 deferred, 1 deferred reflections, 2 legacy
    // deferred, 3 screen-space shadows, 4 depth-normals, 5 motion vectors, 6 light halo, 7 lens
    // flare); any other number gives the deferred slot.
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int type) const;
    // Replaces the slot of the type number (that of GetBuiltinShaderSettings).
    void SetBuiltinShaderSettings(int type, const BuiltinShaderSettings& settings);
    const dynamic_array<PPtr<Shader> >& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    dynamic_array<PPtr<ShaderVariantCollection> >& GetPreloadedShaders() { return m_PreloadedShaders; }
    const TierGraphicsSettings& GetTierSettings(int tier) const { return m_TierSettings[tier < 0 ? 0 : (tier > 2 ? 2 : tier)]; }
    void SetTierSettings(int tier, const TierGraphicsSettings& settings) { m_TierSettings[tier < 0 ? 0 : (tier > 2 ? 2 : tier)] = settings; }
    int32_t GetCustomRenderPipelineID() const { return m_CustomRenderPipeline.GetInstanceID(); }
    // The render pipeline asset the cameras are handed to (0: the built-in loops).
    void SetCustomRenderPipelineID(int32_t id) { m_CustomRenderPipeline.SetInstanceID(id); }
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    bool GetLightsUseColorTemperature() const { return m_LightsUseColorTemperature; }
    // Store the switch and, when it changes, tell every loaded light.
    void SetLightsUseLinearIntensity(bool value);
    void SetLightsUseColorTemperature(bool value);

private:
    // The stored order of the slots: callers name a slot by its type number, never by this.
    enum BuiltinSlot { kDeferred, kDeferredReflections, kScreenSpaceShadows, kLegacyDeferred, kMotionVectors, kDepthNormals, kLightHalo, kLensFlare };
    static const int kSlotOfType[kBuiltinShaderCount];
    BuiltinShaderSettings m_BuiltinShaders[kBuiltinShaderCount];
    dynamic_array<PPtr<Shader> > m_AlwaysIncludedShaders;
    dynamic_array<PPtr<ShaderVariantCollection> > m_PreloadedShaders;
    PPtr<Material> m_SpritesDefaultMaterial;
    PPtr<MonoBehaviour> m_CustomRenderPipeline;
    TierGraphicsSettings m_TierSettings[3];
    dynamic_array<PlatformShaderDefines> m_ShaderDefinesPerShaderCompiler;
    PlatformShaderDefines m_CurrentPlatformDefines;
    int32_t m_TransparencySortMode;
    Vector3f m_TransparencySortAxis;
    bool m_LightsUseLinearIntensity;
    bool m_LightsUseColorTemperature;
};

GraphicsSettings* GetGraphicsSettingsPtr();

// The cached material of a built-in pass: made from the shader with hide flags 61 on first use,
// given the shader again when the settings name another one. A null shader leaves the cache; a
// shader whose active sub-shader has fewer passes than required logs and leaves it too.
void GetBuiltinShaderMaterial(Shader* shader, Material*& cache, int requiredPassCount);
// The material of the built-in slot of the type number for a pass that draws with it, kept by
// instance ID in materialID (the material may be destroyed behind the caller's back): null while
// the slot is off, names no shader, or names one with fewer passes than required (which logs).
Material* GetBuiltinSlotMaterial(int type, int32_t& materialID, int requiredPassCount);
// The shader of the built-in slot of the type number; null while the slot is off or names none.
Shader* GetBuiltinSlotShader(int type);
