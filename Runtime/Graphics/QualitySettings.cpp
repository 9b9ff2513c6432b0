/*
 * Keeps the list of quality levels and the index of the chosen one, reads and writes both, and
 * hands the chosen level's values to the texture, streaming and level-of-detail code. Transfer
 * loads the data and converts older layouts, CheckConsistency brings values and index into range,
 * and OnAfterLoad replaces the index with the player's stored choice before it calls
 * ApplySettings. The values for those systems are pushed, so a new index has no effect on them
 * until ApplySettings runs. The vertical-sync count is pulled instead, through a hook that reads
 * the current level at each call.
 */
#include "Runtime/Graphics/QualitySettings.h"
#include "PlatformDependent/dEviruVuzido/PlayerPrefs.h"
#include "Runtime/GfxDevice/RenderTargetScaler.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Graphics/TextureStreamingManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include <algorithm>
#include <type_traits>

RTTI QualitySettings::s_TypeRecord;

namespace
{
// The order matches the rows of kPresets in MakePresets and the old record names, so all three
// must change together.
const char* const kPresetNames[6] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
// The names of the six levels in data of version 3 and older.
const char* const kOldRecordNames[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};

// Conversion of older data is compiled only for this reader; for other transfers the version
// branches vanish.
template<class TransferFunction>
constexpr bool kIsSafeRead = std::is_same_v<TransferFunction, SafeReadTransfer>;

// Null until a receiver is registered, and ApplySettings tests for that.
QualityLODSettingsReceiver s_LODSettingsReceiver = nullptr;
}

int GetActiveVSyncCount()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    // Without a settings object the answer is 0, so the hook can be called before the manager
    // exists.
    return settings != nullptr ? settings->GetCurrent().vSyncCount : 0;
}

namespace
{
// The scale records the device reads carry the active level's vertical-sync count.
const RunBeforeMain s_ScalerHookInstaller([] { GetRenderTargetScalerHooks().activeVSyncCount = &GetActiveVSyncCount; });
}

// This one function defines the stored layout for each kind of transfer. The order, the name
// strings and the alignment points are part of the data format, so a change to them needs a new
// version and a branch for the old one.
template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name");
    // The name has a variable length, so the stream is realigned before the numbers that follow.
    transfer.Align();
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(shadowmaskMode, "shadowmaskMode");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", 1);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    // The flags just above are followed by wider values, hence the alignment here.
    transfer.Align();
    if constexpr (kIsSafeRead<TransferFunction>)
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            // Version 1 stored an on/off byte where a count is stored now. It is read into a byte
            // of its own and widened, so 1 becomes a count of 1.
            uint8_t syncToVBL = 0;
            transfer.Transfer(syncToVBL, "syncToVBL");
            vSyncCount = syncToVBL;
        }
        else
            transfer.Transfer(vSyncCount, "vSyncCount");
    }
    else
        transfer.Transfer(vSyncCount, "vSyncCount");
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(streamingMipmapsActive, "streamingMipmapsActive");
    transfer.Transfer(streamingMipmapsAddAllCameras, "streamingMipmapsAddAllCameras");
    transfer.Align();
    transfer.Transfer(streamingMipmapsMemoryBudget, "streamingMipmapsMemoryBudget");
    transfer.Transfer(streamingMipmapsRenderersPerFrame, "streamingMipmapsRenderersPerFrame");
    transfer.Transfer(streamingMipmapsMaxLevelReduction, "streamingMipmapsMaxLevelReduction");
    transfer.Transfer(streamingMipmapsMaxFileIORequests, "streamingMipmapsMaxFileIORequests");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
    transfer.Align();
}

// Repairs out-of-range values instead of rejecting the level, so damaged or hand-edited data still
// loads.
void QualitySetting::Clamp()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp(shadows, 0, 2);
    shadowResolution = std::clamp(shadowResolution, 0, 3);
    shadowProjection = std::clamp(shadowProjection, 0, 1);
    // Allows 1, 2 or 4 cascades: 0 becomes 1, 3 falls to 2 and 9 falls to 4.
    shadowCascades = shadowCascades < 1 ? 1 : shadowCascades == 3 ? 2 : shadowCascades > 4 ? 4 : shadowCascades;
    // Rounds down to 0, 2, 4 or 8 samples: 1 becomes 0, 3 becomes 2, 7 becomes 4 and 16 becomes 8.
    antiAliasing = antiAliasing < 2 ? 0 : antiAliasing < 4 ? 2 : antiAliasing < 8 ? 4 : 8;
    shadowDistance = shadowDistance < 0.0f ? 0.0f : shadowDistance;
    shadowNearPlaneOffset = shadowNearPlaneOffset < 0.0f ? 0.0f : shadowNearPlaneOffset;
    // Same steps as for the cascades: 1, 2 or 4, with 3 falling to 2.
    blendWeights = blendWeights < 1 ? 1 : blendWeights == 3 ? 2 : blendWeights > 4 ? 4 : blendWeights;
    textureQuality = std::clamp(textureQuality, 0, 10);
    anisotropicTextures = std::clamp(anisotropicTextures, 0, 2);
    vSyncCount = std::clamp(vSyncCount, 0, 4);
    // Written so that NaN, which no comparison holds for, becomes the minimum too.
    lodBias = lodBias > 0.01f ? lodBias : 0.01f;
    maximumLODLevel = std::clamp(maximumLODLevel, 0, 7);
    streamingMipmapsMemoryBudget = streamingMipmapsMemoryBudget < 0.0f ? 0.0f : std::min(streamingMipmapsMemoryBudget, 4096.0f);
    streamingMipmapsRenderersPerFrame = std::max(streamingMipmapsRenderersPerFrame, 1);
    streamingMipmapsMaxLevelReduction = std::clamp(streamingMipmapsMaxLevelReduction, 1, 7);
    streamingMipmapsMaxFileIORequests = std::max(streamingMipmapsMaxFileIORequests, 1);
}

// The list starts empty and is filled by Reset, loading or CheckConsistency; until then GetCurrent
// answers with a default level.
QualitySettings::QualitySettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_QualitySettings(label), m_StrippedMaximumLODLevel(0), m_CurrentQuality(0)
{
}

// Replaces whatever the list held with the six built-in levels. Fields without a column in the
// table keep the defaults of QualitySetting.
void QualitySettings::MakePresets(dynamic_array<QualitySetting>& levels)
{
    struct Preset
    {
        int pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int shadowmask, blendWeights, textureQuality, aniso, antiAliasing, vSync;
        bool softParticles, softVegetation, probes, billboards;
        float lodBias;
        int raycastBudget;
    };
    // Values are matched to the fields of Preset by position, so a new field needs a value at the
    // same place in each row. The fourth row, High, reads as 2 pixel lights, shadows 2, shadow
    // resolution 1, 2 cascades and distance 40.
    static const Preset kPresets[6] = {
        {0, 0, 0, 1, 15.0f, 0, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
        {0, 0, 0, 1, 20.0f, 0, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
        {1, 1, 0, 1, 20.0f, 0, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
        {2, 2, 1, 2, 40.0f, 1, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
        {3, 2, 2, 2, 70.0f, 1, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
        {4, 2, 2, 4, 150.0f, 1, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
    };
    levels.clear();
    for (int i = 0; i < 6; ++i)
    {
        const Preset& p = kPresets[i];
        // A fresh object for each row, so nothing carries over from the level before.
        QualitySetting level;
        level.name = kPresetNames[i];
        level.pixelLightCount = p.pixelLights;
        level.shadows = p.shadows;
        level.shadowResolution = p.shadowResolution;
        level.shadowCascades = p.cascades;
        level.shadowDistance = p.shadowDistance;
        level.shadowmaskMode = p.shadowmask;
        level.blendWeights = p.blendWeights;
        level.textureQuality = p.textureQuality;
        level.anisotropicTextures = p.aniso;
        level.antiAliasing = p.antiAliasing;
        level.vSyncCount = p.vSync;
        level.softParticles = p.softParticles;
        level.softVegetation = p.softVegetation;
        level.realtimeReflectionProbes = p.probes;
        level.billboardsFaceCameraPosition = p.billboards;
        level.lodBias = p.lodBias;
        level.particleRaycastBudget = p.raycastBudget;
        levels.push_back(level);
    }
}

void QualitySettings::Reset()
{
    Super::Reset();
    MakePresets(m_QualitySettings);
    // The last of the six presets, Ultra.
    m_CurrentQuality = 5;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // An empty list gets a single level, a copy of the preset High, so that there is something to
    // index.
    if (m_QualitySettings.empty())
    {
        dynamic_array<QualitySetting> presets(kMemTempAlloc);
        MakePresets(presets);
        m_QualitySettings.push_back(presets[3]);
    }
    for (QualitySetting& level : m_QualitySettings)
        level.Clamp();
    // Must follow the refill above: with an empty list the upper bound would be -1, below the
    // lower one, which std::clamp does not allow.
    m_CurrentQuality = std::clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1);
}

// The reference points into the list or at a static default, so it must not be kept across a
// change of the list.
const QualitySetting& QualitySettings::GetCurrent() const
{
    static const QualitySetting kTemplate;
    if (m_QualitySettings.empty())
        return kTemplate;
    // The index is clamped at each read, because a transfer can set it to a value the list does
    // not cover.
    return m_QualitySettings[size_t(std::clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1))];
}

// Changes the active level in memory and leaves the other levels alone. A negative distance is
// stored as 0, and an empty list makes the call do nothing.
void QualitySettings::SetCurrentShadowDistance(float value)
{
    if (m_QualitySettings.empty())
        return;
    m_QualitySettings[size_t(std::clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1))].shadowDistance = value < 0.0f ? 0.0f : value;
}

void QualitySettings::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // The stored choice takes precedence over the loaded index, which is passed as the fallback.
    const int32_t chosen = PlayerPrefsGetInt("ZelkoGraphicsQuality", m_CurrentQuality);
    // The stored choice may name a level this list lacks: 5 with three levels becomes 2. The inner
    // max keeps the upper bound at 0 when the list is empty.
    m_CurrentQuality = std::clamp(int(chosen), 0, std::max(int(m_QualitySettings.size()) - 1, 0));
    ApplySettings();
}

int QualitySettings::GetEffectiveMaximumLODLevel() const
{
    const int maximumLOD = GetCurrent().maximumLODLevel;
    // The stripped level counts only while playing, and only if it is higher. With 2 stripped and
    // a setting of 0 the result is 2 in play and 0 otherwise.
    return m_StrippedMaximumLODLevel > maximumLOD && IsGamePlaying() ? m_StrippedMaximumLODLevel : maximumLOD;
}

// Only stores the pointer; the receiver gets its first values at the next ApplySettings. Null
// switches the reporting off.
void SetQualityLODSettingsReceiver(QualityLODSettingsReceiver receiver)
{
    s_LODSettingsReceiver = receiver;
}

void QualitySettings::ApplySettings()
{
    // With no levels the systems keep what they have, rather than receiving the default level from
    // GetCurrent.
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& level = GetCurrent();
    SetGlobalAnisotropicFiltering(level.anisotropicTextures);
    Texture::SetMasterTextureLimit(level.textureQuality, true);
    if (s_LODSettingsReceiver != nullptr)
        s_LODSettingsReceiver(level.lodBias, GetEffectiveMaximumLODLevel());
    TextureStreamingManager& streaming = GetTextureStreamingManager();
    streaming.SetActive(level.streamingMipmapsActive);
    streaming.SetMemoryBudget(level.streamingMipmapsMemoryBudget);
    // The setter is skipped when the value is unchanged, so applying the same level again does not
    // disturb it.
    if (streaming.GetRenderersPerFrame() != level.streamingMipmapsRenderersPerFrame)
        streaming.SetRenderersPerFrame(level.streamingMipmapsRenderersPerFrame);
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return; // the levels hold no references
    else
    {
        transfer.SetVersion(5);
        transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
        if constexpr (kIsSafeRead<TransferFunction>)
        {
            if (transfer.IsStoredVersionAtMost(3))
            {
                // Up to version 3 each level was a separate named record, not an array element.
                // The presets provide the six slots to read into: Fastest goes to slot 0,
                // Fantastic to slot 5.
                dynamic_array<QualitySetting> levels(kMemTempAlloc);
                MakePresets(levels);
                for (int i = 0; i < 6; ++i)
                    transfer.Transfer(levels[size_t(i)], kOldRecordNames[i]);
                // Done after the records are read, so that the 0 wins over whatever the slot held
                // for shadowProjection.
                if (transfer.IsStoredVersionAtMost(2))
                    for (QualitySetting& level : levels)
                        level.shadowProjection = 0;
                // The temporary list is copied into the member, which keeps its own allocator.
                m_QualitySettings.assign(levels.begin(), levels.end());
            }
            else
                transfer.Transfer(m_QualitySettings, "m_QualitySettings");
            if (transfer.IsStoredVersionAtMost(4))
            {
                // Up to version 4 the data held one default level per platform. The mobile one
                // replaces the index read above, with 2 as its starting value.
                int32_t standalone = 3, mobile = 2, editor = 0;
                transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
                transfer.Transfer(mobile, "m_DefaultMobileQuality");
                transfer.Transfer(editor, "m_EditorQuality");
                m_CurrentQuality = mobile;
                // Renames by position, and only when there are exactly six levels; a list of
                // another length keeps its own names.
                if (m_QualitySettings.size() == 6)
                    for (int i = 0; i < 6; ++i)
                        m_QualitySettings[size_t(i)].name = kPresetNames[i];
            }
        }
        else
            transfer.Transfer(m_QualitySettings, "m_QualitySettings");
        transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(QualitySettings)

QualitySettings* GetQualitySettingsPtr()
{
    // The result can be null, so callers have to test it, as GetActiveVSyncCount does.
    return dynamic_pptr_cast<QualitySettings>(GetManagerFromTable(kQualitySettingsSlot));
}

void QualitySettings::RegisterClass()
{
    RegisterObjectClassOf<QualitySettings>("QualitySettings", "", "Core", 47, kClassFlagNone);
}
