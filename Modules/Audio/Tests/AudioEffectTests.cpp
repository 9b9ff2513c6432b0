// Effect definitions as plug-in libraries hand them over: the wrapper's checks of the shared
// record, instances with their state, spatializer data and side-chain buffer, the registry of
// native plug-ins' effects and the plug-in name lookups.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioEffect.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Misc/TimeManager.h"

using namespace audiokit;

namespace
{
int s_Creates = 0, s_Releases = 0, s_Processed = 0;
int CountCreate(AudioEffectState*)
{
    ++s_Creates;
    return 0;
}
int FailCreate(AudioEffectState*)
{
    ++s_Creates;
    return 1;
}
int CountRelease(AudioEffectState*)
{
    ++s_Releases;
    return 0;
}
int Halve(AudioEffectState*, float* in, float* out, unsigned int length, int inChannels, int)
{
    for (size_t i = 0; i < size_t(length) * size_t(inChannels); ++i)
        out[i] = in[i] * 0.5f;
    ++s_Processed;
    return 0;
}

AudioEffectDefinition Definition(const char* name, uint64_t flags = 0)
{
    AudioEffectDefinition definition{};
    definition.structSize = AudioEffectDefinition::kSize;
    definition.parameterStructSize = AudioEffectDefinition::kParameterSize;
    definition.flags = flags;
    // A name of 32 bytes fills the field, with no terminator.
    memcpy(definition.name, name, std::min(strlen(name), sizeof(definition.name)));
    definition.create = CountCreate;
    definition.release = CountRelease;
    definition.process = Halve;
    return definition;
}

// Plug-ins' definition tables, as libraries report them.
std::vector<AudioEffectDefinition*> s_First, s_Second;
int32_t FirstDefinitions(void** table)
{
    *table = s_First.data();
    return int32_t(s_First.size());
}
int32_t SecondDefinitions(void** table)
{
    *table = s_Second.data();
    return int32_t(s_Second.size());
}

class AudioEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Creates = s_Releases = s_Processed = 0;
        m_Saved = GetManagerFromTable(kAudioManagerSlot);
        m_Manager = CreateObject<AudioManager>();
        SetManagerInTable(kAudioManagerSlot, m_Manager);
        ASSERT_TRUE(m_Manager->InitFMOD(0));
    }
    void TearDown() override
    {
        RemoveNativePluginsForTests();
        s_First.clear();
        s_Second.clear();
        DeleteObject(m_Manager);
        SetManagerInTable(kAudioManagerSlot, m_Saved);
    }
    std::vector<std::string> Registered()
    {
        std::vector<std::string> names;
        size_t count = 0;
        AudioEffectHandle* const* handles = m_Manager->GetEffectDefinitions(&count);
        for (size_t i = 0; i < count; ++i)
            names.push_back(handles[i]->wrapper->GetDefinition().name);
        return names;
    }
    GameManager* m_Saved = nullptr;
    AudioManager* m_Manager = nullptr;
};
} // namespace

// The wrapper takes only a record of the shared sizes with a table for its count; a name that
// fills its 32 bytes is kept as 31 and compared within the field; a null description is empty.
TEST_F(AudioEffectTest, WrapperChecksTheSharedRecordAndKeepsItsTextsInBounds)
{
    struct Case
    {
        const char* name;
        uint32_t size, parameterSize, count;
        bool table, made;
    };
    const Case cases[] = {
        {"the shared sizes", 136, 64, 0, false, true},   {"a record of another size", 140, 64, 0, false, false},
        {"parameters of another size", 136, 56, 0, false, false}, {"a count without a table", 136, 64, 3, false, false},
        {"a table for its count", 136, 64, 2, true, true},
    };
    AudioEffectParameterDefinition parameters[2] = {};
    strcpy(parameters[0].name, "Gain");
    parameters[0].maximum = 2;
    parameters[0].defaultValue = 1;
    parameters[1].description = "depth of the effect";
    parameters[1].maximum = 1;
    for (const Case& c : cases)
    {
        AudioEffectDefinition definition = Definition("Echo");
        definition.structSize = c.size;
        definition.parameterStructSize = c.parameterSize;
        definition.numParameters = c.count;
        definition.parameters = c.table ? parameters : nullptr;
        AudioEffectHandle* handle = CreateAudioEffectHandle(definition);
        EXPECT_EQ(handle != nullptr, c.made) << c.name;
        if (handle != nullptr && c.count == 2)
        {
            const FMOD_DSP_DESCRIPTION& kit = handle->wrapper->GetDescription();
            ASSERT_EQ(kit.numparameters, 2);
            EXPECT_STREQ(kit.paramdesc[0].name, "Gain");
            EXPECT_STREQ(kit.paramdesc[0].description, "");
            EXPECT_STREQ(kit.paramdesc[1].description, "depth of the effect");
            EXPECT_NE(kit.paramdesc[1].description, parameters[1].description) << "its own copy";
            DSP* dsp = CreateAudioEffectInstance(handle, m_Manager->GetFMODSystem(), nullptr, nullptr, 0, nullptr);
            ASSERT_NE(dsp, nullptr);
            float gain = 0;
            EXPECT_EQ(dsp->getParameter(0, &gain, nullptr, 0), FMOD_OK);
            EXPECT_EQ(gain, 1.0f);
            dsp->release();
        }
        DestroyAudioEffectHandle(handle);
    }

    const std::string full(32, 'x');
    AudioEffectHandle* handle = CreateAudioEffectHandle(Definition(full.c_str()));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(std::string(handle->wrapper->GetDefinition().name), full.substr(0, 31));
    EXPECT_EQ(std::string(handle->wrapper->GetDescription().name), full.substr(0, 31));
    EXPECT_TRUE(handle->wrapper->HasName(full.substr(0, 31).c_str()));
    EXPECT_FALSE(handle->wrapper->HasName(full.c_str())) << "a name longer than the field matches nothing";
    EXPECT_FALSE(handle->wrapper->HasName("xxx"));
    DestroyAudioEffectHandle(handle);
}

// An instance's state: host record, version, flags; a spatializer gets two identity matrices, an
// effect asking for the default data gets the manager's; a failing create leaves no DSP and
// frees its state (the leak check sees it); release frees what create made.
TEST_F(AudioEffectTest, InstancesCarryTheirStateAndAFailedCreateLeavesNothing)
{
    AudioEffectHandle* spatializer = CreateAudioEffectHandle(Definition("Spatial", kAudioEffectSpatializer | kAudioEffectSideChainTarget));
    SpatializerData* data = nullptr;
    float sideChain[16];
    std::fill(std::begin(sideChain), std::end(sideChain), 7.0f);
    DSP* dsp = CreateAudioEffectInstance(spatializer, m_Manager->GetFMODSystem(), nullptr, sideChain, 16, nullptr, &data);
    ASSERT_NE(dsp, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, m_Manager->GetDefaultSpatializerData());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(data->listenerMatrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(data->sourceMatrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
    AudioEffectState* state = GetAudioEffectState(dsp);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->structSize, 80u);
    EXPECT_EQ(state->hostVersion, 0x10402u);
    EXPECT_EQ(state->hostInfo, &GetAudioHostInfo());
    EXPECT_EQ(state->flags & 8u, 8u);
    EXPECT_EQ(state->sampleRate, 48000);
    EXPECT_EQ(state->dspBufferLength, 1024u);
    EXPECT_EQ(s_Creates, 1);

    // A block longer than the side-chain buffer zeroes only the buffer's own floats.
    std::vector<float> in(1024 * 2, 1.0f), out(1024 * 2, 0.0f);
    FMOD_DSP_STATE kitState{reinterpret_cast<FMOD_DSP*>(dsp), nullptr};
    EXPECT_EQ(spatializer->wrapper->GetDescription().read(&kitState, in.data(), out.data(), 1024, 2, 2), FMOD_OK);
    EXPECT_EQ(out[2047], 0.5f);
    for (float value : sideChain)
        EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(s_Processed, 1);
    dsp->release();
    EXPECT_EQ(s_Releases, 1);

    AudioEffectHandle* plain = CreateAudioEffectHandle(Definition("Plain", kAudioEffectAppliesDefaultSpatializerData));
    dsp = CreateAudioEffectInstance(plain, m_Manager->GetFMODSystem(), nullptr, nullptr, 0, nullptr, &data);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(data, m_Manager->GetDefaultSpatializerData());
    dsp->release();

    AudioEffectDefinition failing = Definition("Failing", kAudioEffectSpatializer);
    failing.create = FailCreate;
    AudioEffectHandle* refused = CreateAudioEffectHandle(failing);
    EXPECT_EQ(CreateAudioEffectInstance(refused, m_Manager->GetFMODSystem(), nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(s_Creates, 3);
    EXPECT_EQ(s_Releases, 2) << "a unit that never was is not released";
    for (AudioEffectHandle* handle : {spatializer, plain, refused})
        DestroyAudioEffectHandle(handle);
}

// Native plug-ins' definitions: one handle per name across libraries, handles of definitions that
// went away removed (the one moved into a removed one's place examined too), and the plug-in name
// lookups over them with their caches.
TEST_F(AudioEffectTest, RegisteredEffectsAreOnePerNameAndFollowThePlugins)
{
    AudioEffectDefinition echo = Definition("Echo"), spatial = Definition("Spatial", kAudioEffectSpatializer),
                          decoder = Definition("Decoder", kAudioEffectAmbisonicDecoder), echoAgain = Definition("Echo");
    s_First = {&echo, &spatial, &decoder};
    s_Second = {&echoAgain};
    AddNativePluginForTests({nullptr, nullptr, FirstDefinitions});
    AddNativePluginForTests({nullptr, nullptr, SecondDefinitions});
    size_t count = 0;
    m_Manager->RefreshRegisteredEffects(&count);
    EXPECT_EQ(Registered(), (std::vector<std::string>{"Echo", "Spatial", "Decoder"}));

    EXPECT_EQ(m_Manager->GetSpatializerPluginName(), "");
    EXPECT_EQ(m_Manager->FindSpatializerDefinition(), nullptr) << "no plug-in named in the settings";

    // Only "Spatial" is left: "Echo" goes and "Decoder", moved into its place, goes too.
    s_First = {&spatial};
    s_Second.clear();
    m_Manager->RefreshRegisteredEffects(&count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Registered(), (std::vector<std::string>{"Spatial"}));
}

// Plug-in names resolve to registered definitions of the right kind, and a resolved name is kept.
TEST_F(AudioEffectTest, PluginNamesResolveByKindAndAreCached)
{
    AudioEffectDefinition spatial = Definition("Spatial", kAudioEffectSpatializer), echo = Definition("Echo");
    s_First = {&echo, &spatial};
    AddNativePluginForTests({nullptr, nullptr, FirstDefinitions});
    size_t count = 0;
    m_Manager->RefreshRegisteredEffects(&count);
    struct Case
    {
        const char* setting;
        const char* answer;
    };
    for (const Case& c : {Case{"Spatial", "Spatial"}, Case{"Echo", ""}, Case{"Missing", ""}, Case{"", ""}})
    {
        m_Manager->SetPluginNamesForTests(c.setting, "");
        EXPECT_EQ(m_Manager->GetSpatializerPluginName(), c.answer) << c.setting;
        EXPECT_EQ(m_Manager->FindSpatializerDefinition() != nullptr, c.answer[0] != 0) << c.setting;
    }
    m_Manager->SetPluginNamesForTests("Spatial", "");
    EXPECT_EQ(m_Manager->GetSpatializerPluginName(), "Spatial");
    // Cached: the name answers even after the plug-in went away, until the setting changes.
    s_First.clear();
    m_Manager->RefreshRegisteredEffects(&count);
    EXPECT_EQ(m_Manager->GetSpatializerPluginName(), "Spatial");
    EXPECT_EQ(m_Manager->FindSpatializerDefinition(), nullptr);
}
