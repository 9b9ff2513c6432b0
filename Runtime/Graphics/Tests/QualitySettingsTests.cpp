// The quality levels: the presets, the clamps, older stored forms, the preference that picks the
// level and what applying a level sets in the texture, LOD and streaming systems.
#include "Platform/Shell/PreferencesStore.h"
#include "PlatformDependent/dEviruVuzido/PlayerPrefs.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureStreamingManager.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Puts the global texture and anisotropy state back after a test applied a level.
class QualityLevels : public ::testing::Test
{
protected:
    void SetUp() override { m_Settings = CreateObject<QualitySettings>(); }
    // ApplySettings writes to state that outlives the settings object, so deleting the object
    // alone would leave one test's level in force for the next. The streaming budget and renderers
    // per frame are not reset here; the test that changes them does it itself.
    void TearDown() override
    {
        DeleteObject(m_Settings);
        SetGlobalAnisotropicFiltering(1, true);
        Texture::SetMasterTextureLimit(0, false);
        GetTextureStreamingManager().SetActive(false);
    }
    QualitySettings* m_Settings = nullptr;
};

TEST_F(QualityLevels, ResetGivesTheSixPresetsWithUltraCurrent)
{
    m_Settings->Reset();
    const dynamic_array<QualitySetting>& levels = m_Settings->GetLevels();
    ASSERT_EQ(levels.size(), 6u);
    // These arrays run in parallel: entry i of each belongs to level i. Level 2, for instance, is
    // Medium with one pixel light, texture quality 0, aniso 1, LOD bias 0.7 and a budget of 64.
    const char* names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    const int pixelLights[] = {0, 0, 1, 2, 3, 4};
    const int textureQuality[] = {1, 0, 0, 0, 0, 0};
    const int aniso[] = {0, 0, 1, 1, 2, 2};
    const float lodBias[] = {0.3f, 0.4f, 0.7f, 1.0f, 1.5f, 2.0f};
    const int budget[] = {4, 16, 64, 256, 1024, 4096};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(levels[i].name, names[i]);
        EXPECT_EQ(levels[i].pixelLightCount, pixelLights[i]);
        EXPECT_EQ(levels[i].textureQuality, textureQuality[i]);
        EXPECT_EQ(levels[i].anisotropicTextures, aniso[i]);
        EXPECT_EQ(levels[i].lodBias, lodBias[i]);
        EXPECT_EQ(levels[i].particleRaycastBudget, budget[i]);
        EXPECT_EQ(levels[i].shadowProjection, 1) << "the template's";
    }
    const QualitySetting& high = levels[3];
    EXPECT_EQ(high.shadows, 2);
    EXPECT_EQ(high.shadowCascades, 2);
    EXPECT_EQ(high.shadowDistance, 40.0f);
    EXPECT_EQ(high.antiAliasing, 0);
    EXPECT_EQ(high.vSyncCount, 1);
    EXPECT_TRUE(high.softVegetation);
    EXPECT_FALSE(high.softParticles);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 5);

    dynamic_array<QualitySetting> none(kMemTempAlloc);
    m_Settings->GetLevels() = none;
    // Index 4 fits the six presets but not a list of one, so the repair has to move the index as
    // well as add a level.
    m_Settings->SetCurrentIndex(4);
    m_Settings->CheckConsistency();
    ASSERT_EQ(m_Settings->GetLevels().size(), 1u) << "an empty list gets the High preset";
    EXPECT_EQ(m_Settings->GetLevels()[0].name, "High");
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 0);
}

// Each case sets one field of a default level, clamps and looks at that field alone. Counts that
// allow only certain values go down to the nearest one: anti-aliasing 5 becomes 4 and 3 becomes 2.
// Plain ranges stop at their end: vsync 9 becomes 4, LOD bias 0 becomes 0.01. The particle raycast
// budget is the exception, as Clamp leaves even -7 alone.
TEST(QualitySetting, ClampsBringEveryFieldIntoItsRange)
{
    struct Case
    {
        const char* what;
        void (*set)(QualitySetting&);
        bool (*check)(const QualitySetting&);
    } cases[] = {
        {"anti-aliasing 3 is 2", [](QualitySetting& q) { q.antiAliasing = 3; }, [](const QualitySetting& q) { return q.antiAliasing == 2; }},
        {"anti-aliasing 5 is 4", [](QualitySetting& q) { q.antiAliasing = 5; }, [](const QualitySetting& q) { return q.antiAliasing == 4; }},
        {"anti-aliasing 16 is 8", [](QualitySetting& q) { q.antiAliasing = 16; }, [](const QualitySetting& q) { return q.antiAliasing == 8; }},
        {"anti-aliasing 1 is 0", [](QualitySetting& q) { q.antiAliasing = 1; }, [](const QualitySetting& q) { return q.antiAliasing == 0; }},
        {"cascades 3 are 2", [](QualitySetting& q) { q.shadowCascades = 3; }, [](const QualitySetting& q) { return q.shadowCascades == 2; }},
        {"cascades 0 are 1", [](QualitySetting& q) { q.shadowCascades = 0; }, [](const QualitySetting& q) { return q.shadowCascades == 1; }},
        {"cascades 9 are 4", [](QualitySetting& q) { q.shadowCascades = 9; }, [](const QualitySetting& q) { return q.shadowCascades == 4; }},
        {"blend weights 3 are 2", [](QualitySetting& q) { q.blendWeights = 3; }, [](const QualitySetting& q) { return q.blendWeights == 2; }},
        {"lod bias 0 is 0.01", [](QualitySetting& q) { q.lodBias = 0.0f; }, [](const QualitySetting& q) { return q.lodBias == 0.01f; }},
        {"negative shadow distance is 0", [](QualitySetting& q) { q.shadowDistance = -4.0f; },
         [](const QualitySetting& q) { return q.shadowDistance == 0.0f; }},
        {"texture quality 12 is 10", [](QualitySetting& q) { q.textureQuality = 12; }, [](const QualitySetting& q) { return q.textureQuality == 10; }},
        {"anisotropy 5 is 2", [](QualitySetting& q) { q.anisotropicTextures = 5; },
         [](const QualitySetting& q) { return q.anisotropicTextures == 2; }},
        {"vsync 9 is 4", [](QualitySetting& q) { q.vSyncCount = 9; }, [](const QualitySetting& q) { return q.vSyncCount == 4; }},
        {"maximum LOD 8 is 7", [](QualitySetting& q) { q.maximumLODLevel = 8; }, [](const QualitySetting& q) { return q.maximumLODLevel == 7; }},
        {"budget 5000 is 4096", [](QualitySetting& q) { q.streamingMipmapsMemoryBudget = 5000.0f; },
         [](const QualitySetting& q) { return q.streamingMipmapsMemoryBudget == 4096.0f; }},
        {"level reduction 0 is 1", [](QualitySetting& q) { q.streamingMipmapsMaxLevelReduction = 0; },
         [](const QualitySetting& q) { return q.streamingMipmapsMaxLevelReduction == 1; }},
        {"negative lights are 0", [](QualitySetting& q) { q.pixelLightCount = -2; }, [](const QualitySetting& q) { return q.pixelLightCount == 0; }},
        {"the particle budget is kept", [](QualitySetting& q) { q.particleRaycastBudget = -7; },
         [](const QualitySetting& q) { return q.particleRaycastBudget == -7; }},
    };
    for (const Case& c : cases)
    {
        QualitySetting level;
        c.set(level);
        level.Clamp();
        EXPECT_TRUE(c.check(level)) << c.what;
    }
}

// The index is set to 2 before each load, so an expected 2 means the preference was ignored and
// anything else means it was used. A number is pulled into the list, 9 to the last index 5 and -3
// to 0, while a value stored as a string or float is not converted.
TEST_F(QualityLevels, ThePreferenceChoosesTheLevelWithinTheList)
{
    TemporaryFolder folder("quality");
    PreferencesStore store(core::string(folder.PathOf("preferences.txt").c_str()));
    // The standard preferences are given a pointer to a local object, so the pointer has to be
    // cleared again before the test returns.
    SetStandardPreferences(&store);
    struct Case
    {
        const char* what;
        void (*store)(PreferencesStore&);
        int expected;
    } cases[] = {
        {"absent", [](PreferencesStore&) {}, 2},
        {"9 of six levels", [](PreferencesStore& s) { s.SetInteger("ZelkoGraphicsQuality", 9); }, 5},
        {"negative", [](PreferencesStore& s) { s.SetInteger("ZelkoGraphicsQuality", -3); }, 0},
        {"in range", [](PreferencesStore& s) { s.SetInteger("ZelkoGraphicsQuality", 4); }, 4},
        {"a string", [](PreferencesStore& s) { s.SetString("ZelkoGraphicsQuality", "3"); }, 2},
        {"a float", [](PreferencesStore& s) { s.SetFloat("ZelkoGraphicsQuality", 1.0); }, 2},
    };
    for (const Case& c : cases)
    {
        PlayerPrefsDeleteAllKeys();
        c.store(store);
        // Reset supplies the six levels that bound the preference and also sets the index to 5, so
        // the index can be set to 2 only after it.
        m_Settings->Reset();
        m_Settings->SetCurrentIndex(2);
        m_Settings->OnAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(m_Settings->GetCurrentIndex(), c.expected) << c.what;
    }
    PlayerPrefsDeleteAllKeys();
    SetStandardPreferences(nullptr);
}

TEST_F(QualityLevels, ApplyingALevelSetsAnisotropyTheTextureLimitLODAndStreaming)
{
    GraphicsCapsScope caps;
    caps.Caps().npotSupport = 2;
    caps.Caps().maxTextureSize = 16384;
    caps.Caps().hasTextureStreaming = true;
    for (uint32_t& usage : caps.Caps().formatUsage)
        usage = 0xFFFFFFFFu;
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    Texture2D* texture = CreateObject<Texture2D>();
    // The mip chain is what the texture limit works on: with limit 1 the 64 pixel top level is
    // left out and the upload starts at 32.
    ASSERT_TRUE(texture->ValidateAndAllocate(64, 64, kTexFormatRGBA32, Texture2D::kFlagMipChain, 1, -1));
    texture->SetAnisoLevel(2);
    texture->Apply();

    m_Settings->Reset();
    QualitySetting& level = m_Settings->GetLevels()[1];
    level.anisotropicTextures = 2;
    level.textureQuality = 1;
    level.lodBias = 1.25f;
    level.maximumLODLevel = 1;
    level.streamingMipmapsActive = true;
    level.streamingMipmapsMemoryBudget = 64.0f;
    level.streamingMipmapsRenderersPerFrame = 32;
    m_Settings->SetCurrentIndex(1);
    // The stripped level 2 is above the level's own maximum of 1, so the larger of the two can be
    // told apart in the result.
    m_Settings->SetStrippedMaximumLODLevel(2);
    // The first upload of the texture is recorded too; without this the searches in the call text
    // would find it instead of the reload's.
    device.ClearCalls();
    m_Settings->ApplySettings();

    EXPECT_EQ(GetGlobalAnisotropicFiltering(), 2);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    const RecordingGfxDevice::Texture* uploaded = device.GetTexture(TextureID(texture->GetMainTextureID()));
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(uploaded->width, 32) << "the reload left out the top level";
    // The texture itself asks for 2; under global setting 2 it ends at 9, so this shows that the
    // global value reached the texture's device settings.
    EXPECT_EQ(device.GetTextureState(TextureID(texture->GetMainTextureID())).params.anisoLevel, 9)
        << "anisotropy was set before the reload applied the texture's settings";
    // The anisotropy pass re-applies the old device texture, the reload then deletes and uploads it.
    const std::string calls = device.CallsText();
    // find returns the position of the first match, and npos, the largest value, when there is
    // none, so a missing SetTextureParams fails here and a missing DeleteTexture fails in the next
    // line.
    EXPECT_LT(calls.find("SetTextureParams"), calls.find("DeleteTexture"));
    EXPECT_LT(calls.find("DeleteTexture"), calls.find("UploadTexture2D"));
    EXPECT_EQ(GetLODGroupManager().GetLODBias(), 1.25f);
    EXPECT_EQ(GetLODGroupManager().GetMaximumLODLevel(), 2) << "the stripped level raises the maximum while playing";
    TextureStreamingManager& streaming = GetTextureStreamingManager();
    EXPECT_TRUE(streaming.IsRunning());
    EXPECT_EQ(streaming.GetMemoryBudget(), 64.0f);
    EXPECT_EQ(streaming.GetRenderersPerFrame(), 32);
    EXPECT_TRUE(streaming.IsRegistered(texture));
    DeleteObject(texture);
    EXPECT_FALSE(streaming.IsRegistered(texture));
    // TearDown only switches streaming off, so these two values are put back by hand.
    streaming.SetRenderersPerFrame(512);
    streaming.SetMemoryBudget(512.0f);
}

// A level as data of the first level version stored it: vertical sync as one byte.
struct FormerLevel
{
    // The former structs go by the names of the current types, so the stored data looks like data
    // of QualitySetting and is read as such.
    static const char* GetTypeString() { return "QualitySetting"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // The order of the calls from here on is the stored layout. The name has a variable length
        // and the sync flag is one byte, so an Align follows each to put the next field on a
        // boundary again.
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(syncToVBL, "syncToVBL");
        transfer.Align();
    }
    core::string name;
    int32_t pixelLightCount = 0;
    uint8_t syncToVBL = 0;
};

// The manager as version 3 stored it: six named records and the per-platform defaults.
struct FormerSettings
{
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // The version member chooses the layout as well as the number stored: up to 3 the levels
        // are six separate named records, from 4 on one array. It must be set before Store runs.
        transfer.SetVersion(version);
        transfer.Transfer(current, "m_CurrentQuality");
        if (version <= 3)
        {
            const char* names[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
            for (int i = 0; i < 6; ++i)
                transfer.Transfer(levels[i], names[i]);
        }
        else
            transfer.Transfer(list, "m_QualitySettings");
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(editor, "m_EditorQuality");
    }
    int version = 3;
    int32_t current = 0;
    FormerLevel levels[6];
    dynamic_array<FormerLevel> list{kMemTempAlloc};
    // The three defaults differ from each other and from current, so the index after loading tells
    // which one was taken.
    int32_t standalone = 3, mobile = 1, editor = 4;
};

TEST_F(QualityLevels, OlderStoredFormsBecomeTheSixNamedLevels)
{
    for (int version : {3, 4})
    {
        SCOPED_TRACE(version);
        FormerSettings former;
        former.version = version;
        for (int i = 0; i < 6; ++i)
        {
            FormerLevel level;
            // No level is called this after loading, so the check on names proves that they come
            // from the position in the list and not from the data.
            level.name = "stored";
            // 10 to 15 lie outside the presets' 0 to 4, so a preset that was left unread cannot
            // pass for stored data.
            level.pixelLightCount = 10 + i;
            level.syncToVBL = uint8_t(i % 2);
            former.levels[i] = level;
            former.list.push_back(level);
        }
        const StoredData stored = Store(former);
        // The presets have to be in place before reading, since the old records hold no LOD bias:
        // the 1.0 expected below for level 3 in version 3 is what the High preset left there.
        m_Settings->Reset();
        ASSERT_TRUE(ReadObjectTolerantly(*m_Settings, stored));
        const dynamic_array<QualitySetting>& levels = m_Settings->GetLevels();
        ASSERT_EQ(levels.size(), 6u);
        const char* names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(levels[i].name, names[i]);
            EXPECT_EQ(levels[i].pixelLightCount, int(10 + i)) << "the stored record was read";
            EXPECT_EQ(levels[i].vSyncCount, int(i % 2)) << "the one-byte vertical sync";
        }
        EXPECT_EQ(m_Settings->GetCurrentIndex(), 1) << "the mobile default";
        if (version == 3)
        {
            EXPECT_EQ(levels[3].lodBias, 1.0f) << "version 3 reads into the presets";
        }
        EXPECT_EQ(levels[0].shadowProjection, 1) << "only version 2 and older drop the projection";
    }
}
}
