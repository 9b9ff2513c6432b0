#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// One quality level: the rendering settings the engine's systems read while it is current.
struct QualitySetting
{
    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    core::string name = "Very Low";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 0.33333334f;
    Vector3f shadowCascade4Split = Vector3f(0.06666667f, 0.2f, 0.46666667f);
    int32_t shadowmaskMode = 0;
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    int32_t vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    bool streamingMipmapsActive = false;
    bool streamingMipmapsAddAllCameras = true;
    float streamingMipmapsMemoryBudget = 512.0f;
    int32_t streamingMipmapsRenderersPerFrame = 512;
    int32_t streamingMipmapsMaxLevelReduction = 2;
    int32_t streamingMipmapsMaxFileIORequests = 1024;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;
    float resolutionScalingFixedDPIFactor = 1.0f;

    // Brings every field into its legal range.
    void Clamp();
};

// The project's quality levels and the current one (manager-table slot 11). Loaded from the global
// managers; the preference "ZelkoGraphicsQuality" (read once, never written) may choose another
// level. ApplySettings pushes the current level's anisotropy, texture limit, LOD and streaming
// settings into those systems; everything else is read from the current level where it is used.
// Main thread only.
class QualitySettings : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    QualitySettings(MemLabelId label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The six presets, "Ultra" current.
    void Reset() override;
    void CheckConsistency() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void ApplySettings();

    // "Very Low", "Low", "Medium", "High", "Very High" and "Ultra".
    static void MakePresets(dynamic_array<QualitySetting>& levels);

    const dynamic_array<QualitySetting>& GetLevels() const { return m_QualitySettings; }
    dynamic_array<QualitySetting>& GetLevels() { return m_QualitySettings; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    void SetCurrentIndex(int index) { m_CurrentQuality = index; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }
    const QualitySetting& GetCurrent() const;

    float GetCurrentShadowDistance() const { return GetCurrent().shadowDistance; }
    // How many additional lights the forward path may draw per pixel, and the shadow-map quality.
    int GetCurrentPixelLightCount() const { return GetCurrent().pixelLightCount; }
    int GetCurrentShadowResolution() const { return GetCurrent().shadowResolution; }
    void SetCurrentShadowDistance(float value);
    int GetAsyncUploadTimeSlice() const { return GetCurrent().asyncUploadTimeSlice; }
    // The current level's maximum LOD level, raised to the stripped one while the game plays.
    int GetEffectiveMaximumLODLevel() const;
    int GetAsyncUploadBufferSize() const { return GetCurrent().asyncUploadBufferSize; }

private:
    dynamic_array<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel;
    int32_t m_CurrentQuality;
};

QualitySettings* GetQualitySettingsPtr();
// The active quality level's vertical-sync count; 0 while no quality settings are loaded.
int GetActiveVSyncCount();

// Where the current level's LOD bias and maximum LOD level go when the settings apply: the LOD
// group manager, which sits above the quality settings, installs itself at its start-up (null
// takes it out).
typedef void (*QualityLODSettingsReceiver)(float lodBias, int maximumLODLevel);
void SetQualityLODSettingsReceiver(QualityLODSettingsReceiver receiver);
