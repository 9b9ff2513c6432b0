// The global-illumination settings' defaults and the two realtime queries over the render
// pipeline's answer, the copy on write of the active settings, the lightmap settings' shared
// record and stored form (with the older versions' rules), the collection of non-persistent
// objects and the sorted key index.
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/Tests/ActiveLightmapSettings.h"
#include "Runtime/Camera/Tests/StoredLightmaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// The query is installed as a plain function pointer, which cannot carry state. The answer to give
// and the last question asked therefore live in these two variables.
bool s_Supported = false;
// Starts at a value no test expects, so finding 4 here later proves the query was really called.
int s_Asked = -1;
bool AnswerBakeType(int32_t bakeType)
{
    s_Asked = bakeType;
    return s_Supported;
}
}

TEST(GISettings, DefaultsAndTheRealtimeQueries)
{
    const GISettings defaults;
    EXPECT_EQ(defaults.m_BounceScale, 1.0f);
    EXPECT_EQ(defaults.m_IndirectOutputScale, 1.0f);
    EXPECT_EQ(defaults.m_AlbedoBoost, 1.0f);
    EXPECT_EQ(defaults.m_TemporalCoherenceThreshold, 1.0f);
    EXPECT_EQ(defaults.m_EnvironmentLightingMode, 0u);
    EXPECT_TRUE(defaults.m_EnableBakedLightmaps);
    EXPECT_TRUE(defaults.m_EnableRealtimeLightmaps);
    // Without the managed method nothing is supported.
    EXPECT_FALSE(LightmapSettings::IsRealtimeGIEnabled(defaults));

    // The first four fields are the inputs and the last two the expected answers. Realtime GI is
    // enabled when it is both supported and switched on. The second query adds one condition:
    // environment mode 1 together with baked lightmaps makes it false, while mode 1 without baked
    // lightmaps leaves it true, as rows two and three show.
    struct Case
    {
        bool supported;
        bool realtime;
        uint32_t environment;
        bool baked;
        bool enabled;
        bool activeWithFlags;
    };
    const Case cases[] = {
        {true, true, 0, true, true, true},   {true, true, 1, true, true, false}, {true, true, 1, false, true, true},
        {true, false, 0, false, false, false}, {false, true, 0, false, false, false},
    };
    LightmapSettings::SetBakeTypeQuery(&AnswerBakeType);
    for (const Case& c : cases)
    {
        s_Supported = c.supported;
        GISettings settings;
        settings.m_EnableRealtimeLightmaps = c.realtime;
        settings.m_EnvironmentLightingMode = c.environment;
        settings.m_EnableBakedLightmaps = c.baked;
        EXPECT_EQ(LightmapSettings::IsRealtimeGIEnabled(settings), c.enabled);
        EXPECT_EQ(LightmapSettings::IsBakeType4ActiveWithFlags(settings), c.activeWithFlags);
    }
    // Holds the argument of the last call: the realtime queries ask about bake type 4.
    EXPECT_EQ(s_Asked, 4);
    // The query is global, so it is cleared for the tests that follow; the first check of this
    // test itself relies on none being set.
    LightmapSettings::SetBakeTypeQuery(nullptr);
}

TEST(GISettings, TheActiveSettingsAreWrittenInPlace)
{
    // No render job holds the record here, so its reference count gives no reason to copy it and
    // the reference stays good across further calls.
    GISettings& written = LightmapSettings::GetLightingSettingsForWrite();
    written.m_AlbedoBoost = 2.5f;
    EXPECT_EQ(LightmapSettings::GetLightingSettings().m_AlbedoBoost, 2.5f);
    EXPECT_EQ(&LightmapSettings::GetLightingSettingsForWrite(), &written) << "an unshared block is not copied";
    // These settings outlive the test, so the default is put back for tests that read it later.
    written.m_AlbedoBoost = 1.0f;
}

TEST(LightingRoutines, FindNonPersistentObjectsOfTypeSkipsStoredObjectsAndKeepsWhatTheArrayHeld)
{
    // The search asks for Renderer, and neither object is exactly of that type: both must be found
    // through their base class. The third object is of the same type as the first and differs in
    // being persistent.
    MeshRenderer* live = CreateObject<MeshRenderer>();
    TrailRenderer* derived = CreateObject<TrailRenderer>();
    MeshRenderer* stored = CreateObject<MeshRenderer>();
    stored->SetIsPersistent(true);
    dynamic_array<Object*> found(kMemTempAlloc);
    // A null entry stands for what the caller already had in the array. Results must be added
    // behind it, which is also why the search and the loop below start at 1; the loop would
    // otherwise dereference the null.
    found.push_back(nullptr);
    FindNonPersistentObjectsOfType(*Renderer::GetTypeStatic(), found);
    // A lower bound and not an exact size, because other live renderers in the process are found
    // as well. Three is the null entry plus the two renderers made here.
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(found[0], nullptr) << "what was there stays in front";
    auto has = [&](Object* object) { return std::find(found.begin() + 1, found.end(), object) != found.end(); };
    EXPECT_TRUE(has(live));
    EXPECT_TRUE(has(derived));
    EXPECT_FALSE(has(stored));
    for (size_t i = 1; i < found.size(); ++i)
    {
        EXPECT_FALSE(found[i]->IsPersistent());
    }
    stored->SetIsPersistent(false);
    DestroyObjectImmediately(stored);
    DestroyObjectImmediately(derived);
    DestroyObjectImmediately(live);
}

TEST(LightingRoutines, SortUniqueByKeyKeepsTheFirstPairOfEachKeyInKeyOrder)
{
    // The value shows which of several equal keys survived. In the first case 7 appears with 0 and
    // then 2, and 3 with 1 and then 3, so {3, 1} and {7, 0} remain. In the last case key -1 keeps
    // 4, the first value and not the smallest, so the sort must keep equal keys in their input
    // order; -3 coming first shows that keys compare as signed.
    struct Case
    {
        std::vector<KeyValuePair> input;
        std::vector<KeyValuePair> expected;
    };
    const Case cases[] = {
        {{{7, 0}, {3, 1}, {7, 2}, {3, 3}}, {{3, 1}, {7, 0}}},
        {{{5, 9}}, {{5, 9}}},
        {{}, {}},
        {{{-1, 4}, {-1, 2}, {-3, 0}, {8, 8}, {-1, 1}}, {{-3, 0}, {-1, 4}, {8, 8}}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<KeyValuePair> index(kMemTempAlloc);
        for (const KeyValuePair& pair : c.input)
            index.push_back(pair);
        SortUniqueByKey(index);
        // Stops the test on a size difference, since the loop below indexes the expected pairs by
        // the size of the result.
        ASSERT_EQ(index.size(), c.expected.size());
        for (size_t i = 0; i < index.size(); ++i)
        {
            EXPECT_EQ(index[i].key, c.expected[i].key) << i;
            EXPECT_EQ(index[i].value, c.expected[i].value) << i;
        }
    }
}

namespace
{
// Lightmap settings as older data stored them, at a chosen version and with the older fields.
struct OlderLightmapSettings
{
    int version = 11;
    int32_t lightmapsMode = 1;
    // The two store switches decide whether a field is written at all. The reader treats an absent
    // field differently from one holding false or 0, so a default value alone could not express
    // these cases.
    bool storeShadowMaskMode = false;
    int32_t shadowMaskMode = 0;
    // This field and the one after it have stored names that differ in the case of one letter,
    // m_UseShadowMask and m_UseShadowmask. They are separate fields to the reader.
    bool storeUseShadowMaskCapital = false;
    bool useShadowMaskCapital = false;
    // Written at each version and left true by the cases below. An older version that still loads
    // as false thus shows that its reader does not take this field.
    bool useShadowmask = true;
    static const char* GetTypeString() { return "LightmapSettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lightmapsMode, "m_LightmapsMode");
        if (storeShadowMaskMode)
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
        if (storeUseShadowMaskCapital)
            transfer.Transfer(useShadowMaskCapital, "m_UseShadowMask");
        transfer.Transfer(useShadowmask, "m_UseShadowmask");
        transfer.Align();
    }
};

// A lighting block as the first version stored it.
struct OlderGISettings
{
    // Tells an absent m_DynamicEnv apart from a stored false: the first loads as environment mode
    // 0, the second as mode 1.
    bool storeDynamicEnvironment = false;
    bool dynamicEnvironment = false;
    float albedoBoost = 3.0f;
    static const char* GetTypeString() { return "GISettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(albedoBoost, "m_AlbedoBoost");
        if (storeDynamicEnvironment)
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
        transfer.Align();
    }
};
}

TEST(LightmapSettings, AFreshObjectHasTheDefaultsAndAnEmptyBakedTable)
{
    LightmapSettings* settings = CreateObject<LightmapSettings>();
    SharedLightmapSettingsData* shared = settings->GetOrCreateSharedData();
    ASSERT_NE(shared, nullptr);
    // The record is made once and then returned again; a new record per call would lose whatever
    // was written through the earlier pointer.
    EXPECT_EQ(settings->GetOrCreateSharedData(), shared);
    EXPECT_EQ(shared->GetRefCount(), 1) << "getting the record adds no reference";
    EXPECT_EQ(shared->m_LightmapsMode, 1);
    EXPECT_EQ(shared->m_GISettings.m_AlbedoBoost, 1.0f);
    EXPECT_TRUE(shared->m_GISettings.m_EnableBakedLightmaps);
    EXPECT_TRUE(shared->m_GISettings.m_EnableRealtimeLightmaps);
    EXPECT_TRUE(settings->GetUseShadowmask());
    EXPECT_EQ(settings->GetLightmapCount(), 0);
    // With no lightmaps the table has to stay null with a count of 0, not become an allocation of
    // zero entries.
    settings->UpdateSharedLightmapTextures();
    EXPECT_EQ(settings->GetOrCreateSharedData()->m_BakedLightmapCount, 0);
    EXPECT_EQ(settings->GetOrCreateSharedData()->m_BakedLightmaps, nullptr);
    EXPECT_FALSE(settings->GetOrCreateSharedData()->m_HasShadowMask);
    DestroyObjectImmediately(settings);
}

TEST(LightmapSettings, AWriteWhileARenderJobHoldsTheRecordLeavesTheJobsCopyAlone)
{
    ActiveLightmapSettings active;
    // Made-up texture ids, all different, so that finding 23 later identifies both the second
    // entry and its third member.
    LightmapTextureIDs realtime[2] = {{11, 12, 13}, {21, 22, 23}};
    active.settings->SetRealtimeLightmapTextures(realtime, 2);
    // Takes a reference for the caller, as a render job would, which brings the count to 2.
    // GetOrCreateSharedData adds none, and this difference is what makes the next write copy the
    // record.
    SharedLightmapSettingsData* held = active.settings->GetSharedData();
    EXPECT_EQ(held->GetRefCount(), 2);

    // Asking for write access is what makes the copy, before any value is written: the count of 2
    // means someone else reads this record. The settings then hold a new record with count 1, and
    // the old one drops from 2 to 1.
    GISettings& written = LightmapSettings::GetLightingSettingsForWrite();
    written.m_BounceScale = 4.0f;
    SharedLightmapSettingsData* now = active.settings->GetOrCreateSharedData();
    ASSERT_NE(now, held);
    EXPECT_EQ(now->GetRefCount(), 1);
    EXPECT_EQ(held->GetRefCount(), 1) << "the settings let go of the record the job holds";
    EXPECT_EQ(held->m_GISettings.m_BounceScale, 1.0f);
    EXPECT_EQ(LightmapSettings::GetLightingSettings().m_BounceScale, 4.0f);
    ASSERT_EQ(now->m_RealtimeLightmapCount, 2);
    // Sharing one table between the two records would leave one of them pointing at freed memory
    // once the other was released.
    EXPECT_NE(now->m_RealtimeLightmaps, held->m_RealtimeLightmaps) << "the copy has tables of its own";
    EXPECT_EQ(now->m_RealtimeLightmaps[1].shadowMask, 23);
    // Gives back the job's reference, the last one on the old record, so held must not be read
    // after this line.
    held->Release();

    active.settings->SetRealtimeLightmapTextures(nullptr, 0);
    EXPECT_EQ(active.settings->GetOrCreateSharedData()->m_RealtimeLightmaps, nullptr);
    EXPECT_EQ(active.settings->GetOrCreateSharedData()->m_RealtimeLightmapCount, 0);
}

TEST(LightmapSettings, TheBakedTableFollowsTheLoadedLightmapsWithBlackForMissingMaps)
{
    Texture2D* colour = CreateObject<Texture2D>();
    Texture2D* mask = CreateObject<Texture2D>();
    // Missing maps are expected as the black texture's id and not as 0, so that a shader can
    // sample each of the three slots.
    const int32_t black = int32_t(BuiltinTextures::BlackTextureID());
    struct Case
    {
        int32_t shadowMask;
        // Whether shadowMask names a live texture. The id 0 is a reference that was never set, and
        // 0x7FFFFF00 is one whose object does not exist; both must end as black.
        bool resolves;
    };
    // Three lightmaps, the second without a directional map; the third's shadow mask resolves,
    // is not set, or names no object.
    for (const Case c : {Case{mask->GetInstanceID(), true}, Case{0, false}, Case{0x7FFFFF00, false}})
    {
        SCOPED_TRACE(c.shadowMask);
        StoredLightmaps lightmaps;
        lightmaps.list.resize_initialized(3);
        for (LightmapData& data : lightmaps.list)
            data.m_Lightmap.SetInstanceID(colour->GetInstanceID());
        lightmaps.list[0].m_DirLightmap.SetInstanceID(colour->GetInstanceID());
        lightmaps.list[2].m_DirLightmap.SetInstanceID(colour->GetInstanceID());
        lightmaps.list[2].m_ShadowMask.SetInstanceID(c.shadowMask);
        LightmapSettings* settings = CreateObject<LightmapSettings>();
        ReadTolerantly(*settings, Store(lightmaps));
        // The read alone fills the list of lightmaps. The table of texture ids is built from it
        // after the load, when the references can be resolved.
        settings->OnAfterLoad(kDefaultAwakeFromLoad);
        ASSERT_EQ(settings->GetLightmapCount(), 3);
        const SharedLightmapSettingsData& shared = *settings->GetOrCreateSharedData();
        ASSERT_EQ(shared.m_BakedLightmapCount, 3);
        EXPECT_EQ(shared.m_BakedLightmaps[0].directionalLightmap, colour->GetTextureID());
        EXPECT_EQ(shared.m_BakedLightmaps[1].lightmap, colour->GetTextureID());
        EXPECT_EQ(shared.m_BakedLightmaps[1].directionalLightmap, black);
        EXPECT_EQ(shared.m_BakedLightmaps[0].shadowMask, black);
        EXPECT_EQ(shared.m_BakedLightmaps[2].shadowMask, c.resolves ? mask->GetTextureID() : black);
        // The flag follows what the masks resolve to and not what is stored: the id 0x7FFFFF00 is
        // set but leaves it false. One resolving mask among the three lightmaps is enough to make
        // it true.
        EXPECT_EQ(shared.m_HasShadowMask, c.resolves);
        DestroyObjectImmediately(settings);
    }
    DestroyObjectImmediately(mask);
    DestroyObjectImmediately(colour);
}

TEST(LightmapSettings, EveryStoredFieldComesBackThroughBothReadersAndWritesTheSameBytes)
{
    LightmapSettings* source = CreateObject<LightmapSettings>();
    // This reference is used again further down. It stays valid because nothing else takes a
    // reference on the record, so no write replaces it with a copy.
    GISettings& gi = source->GetOrCreateSharedData()->m_GISettings;
    gi.m_AlbedoBoost = 2.5f;
    gi.m_TemporalCoherenceThreshold = 0.25f;
    // Baked lightmaps are still on at this point, so mode 1 is stored as it is. The last part of
    // the test switches them off and gets 0 from the same value.
    gi.m_EnvironmentLightingMode = 1;
    gi.m_EnableRealtimeLightmaps = false;
    source->GetOrCreateSharedData()->m_LightmapsMode = 0;
    const StoredData stored = StoreObject(*source);
    // Both readers get the same bytes: the tolerant one matches the fields by the stored
    // description, the binary one relies on the layout being the current one. Each must give the
    // same object without logging anything.
    for (bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "version-tolerant reader" : "binary reader");
        LightmapSettings* loaded = CreateObject<LightmapSettings>();
        LogCapture log;
        if (tolerant)
        {
            ASSERT_TRUE(ReadObjectTolerantly(*loaded, stored));
        }
        else
            ReadObjectBytes(*loaded, stored.bytes);
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
        EXPECT_EQ(loaded->GetGISettings().m_AlbedoBoost, 2.5f);
        EXPECT_EQ(loaded->GetGISettings().m_TemporalCoherenceThreshold, 0.25f);
        EXPECT_EQ(loaded->GetGISettings().m_EnvironmentLightingMode, 1u);
        EXPECT_FALSE(loaded->GetGISettings().m_EnableRealtimeLightmaps);
        EXPECT_EQ(loaded->GetLightmapsMode(), 0);
        EXPECT_TRUE(loaded->GetUseShadowmask());
        // Writing the loaded object again also covers fields the checks above do not name, since
        // one lost or changed on reading would alter the bytes.
        EXPECT_EQ(WriteObjectBytes(*loaded), stored.bytes);
        DestroyObjectImmediately(loaded);
    }

    // Baked environment lighting without baked lightmaps is stored as realtime; the object keeps 1.
    gi.m_EnableBakedLightmaps = false;
    // The value is adjusted while it is written. The new object therefore reads 0, while the
    // source, checked after the write, still has 1.
    LightmapSettings* loaded = CreateObject<LightmapSettings>();
    ReadObjectBytes(*loaded, WriteObjectBytes(*source));
    EXPECT_EQ(loaded->GetGISettings().m_EnvironmentLightingMode, 0u);
    EXPECT_EQ(source->GetGISettings().m_EnvironmentLightingMode, 1u);

    // A reset restores the lighting block and keeps the mode.
    source->Reset();
    // The mode was set to 0 above and the default is 1, so the 0 still found below proves that the
    // reset left it alone.
    EXPECT_EQ(source->GetGISettings().m_AlbedoBoost, 1.0f);
    EXPECT_TRUE(source->GetGISettings().m_EnableBakedLightmaps);
    EXPECT_EQ(source->GetLightmapsMode(), 0);
    DestroyObjectImmediately(loaded);
    DestroyObjectImmediately(source);
}

TEST(LightmapSettings, OlderVersionsFollowTheirRules)
{
    struct Case
    {
        const char* what;
        OlderLightmapSettings stored;
        int32_t mode;
        bool useShadowmask;
    };
    // Builds the common start of the cases: a version and a mode, with neither optional field
    // stored and m_UseShadowmask true.
    auto at = [](int version, int32_t mode) {
        OlderLightmapSettings older;
        older.version = version;
        older.lightmapsMode = mode;
        return older;
    };
    OlderLightmapSettings maskMode = at(9, 0);
    maskMode.storeShadowMaskMode = true;
    maskMode.shadowMaskMode = 2;
    // Copies the case with mask mode 2 and adds the older switch, so the two cases differ in that
    // field alone and the switch is seen to win over the mask mode.
    OlderLightmapSettings maskModeOverridden = maskMode;
    maskModeOverridden.storeUseShadowMaskCapital = true;
    maskModeOverridden.useShadowMaskCapital = false;
    OlderLightmapSettings capital = at(10, 0);
    capital.storeUseShadowMaskCapital = true;
    capital.useShadowMaskCapital = false;
    // Versions 3 and 8 load as mode 1 whatever they stored, while 9 and later keep their 0. At
    // version 9 the shadow mask is on when mask mode 2 is stored, unless the older switch says
    // off; at 10 the older switch being off turns it off. Version 11 alone takes m_UseShadowmask,
    // which is true in all of these cases.
    const Case cases[] = {
        {"version 8 with mode 2", at(8, 2), 1, false},
        {"version 3 whatever it stored", at(3, 0), 1, false},
        {"version 9 without the mask mode", at(9, 0), 0, false},
        {"version 9 with mask mode 2", maskMode, 0, true},
        {"version 9 with mask mode 2 and the older switch off", maskModeOverridden, 0, false},
        {"version 10 with the older switch off", capital, 0, false},
        {"version 11 as stored", at(11, 0), 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OlderLightmapSettings older = c.stored;
        LightmapSettings* loaded = CreateObject<LightmapSettings>();
        ReadTolerantly(*loaded, Store(older));
        EXPECT_EQ(loaded->GetLightmapsMode(), c.mode);
        EXPECT_EQ(loaded->GetUseShadowmask(), c.useShadowmask);
        DestroyObjectImmediately(loaded);
    }

    struct GICase
    {
        bool store;
        bool dynamicEnvironment;
        uint32_t environment;
    };
    // The old flag is turned round: false becomes environment mode 1 and true becomes 0. A record
    // without the flag also gives 0, like a stored true.
    for (const GICase c : {GICase{true, false, 1}, GICase{true, true, 0}, GICase{false, false, 0}})
    {
        OlderGISettings older;
        older.storeDynamicEnvironment = c.store;
        older.dynamicEnvironment = c.dynamicEnvironment;
        GISettings settings;
        // A value no case expects, so the 0 for the absent flag must have been written by the
        // reader and cannot be a leftover of the default, which is 0 too.
        settings.m_EnvironmentLightingMode = 7;
        ReadTolerantly(settings, Store(older));
        EXPECT_EQ(settings.m_EnvironmentLightingMode, c.environment) << c.store << c.dynamicEnvironment;
        EXPECT_EQ(settings.m_AlbedoBoost, 3.0f);
    }
}

TEST(LightmapSettings, TheAmbientAndLightmapStateHasNoProbesAndNoAmbientLight)
{
    AmbientAndLightmapState state;
    // The fields are first filled with values that are not the expected ones, so the checks prove
    // that the call clears them. The flags, a coefficient, a pointer and the probe count would
    // each show if it returned early on the null source.
    state.flags = ~0u;
    state.ambientProbe.sh[4] = 9.0f;
    state.bakedCoefficients = &state.ambientProbe;
    state.probeCount = 3;
    CopyAmbientAndLightmapState(nullptr, state);
    EXPECT_EQ(state.flags, 0u);
    EXPECT_EQ(state.tetrahedra, nullptr);
    EXPECT_EQ(state.probeCount, 0);
    EXPECT_EQ(state.bakedCoefficients, nullptr);
    EXPECT_EQ(state.bakedLightOcclusion, nullptr);
    EXPECT_EQ(state.realtimeCoefficients, nullptr);
    for (float value : state.ambientProbe.sh)
        EXPECT_EQ(value, 0.0f);
    // The shader form of no light: all zero but the w of the last constant.
    for (int i = 0; i < SphericalHarmonicsL2::kShaderConstantCount; ++i)
    {
        // Every constant is checked for its place: the last has w = 1 and zeros elsewhere, the
        // ones before it are zero throughout. Clearing the whole array would therefore not be
        // enough.
        const Vector4f& v = state.ambientShaderConstants[i];
        EXPECT_EQ(v, Vector4f(0, 0, 0, i == SphericalHarmonicsL2::kShaderConstantCount - 1 ? 1.0f : 0.0f)) << i;
    }
}
