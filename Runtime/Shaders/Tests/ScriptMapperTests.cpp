// The shader name registry: names compared byte for byte, hidden duplicates, the legacy names,
// its stored form and the lookup of the shaders a model names.
#include <algorithm>
#include <cstring>
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Shaders/Tests/ShaderModelFixture.h"
#include "Runtime/Shaders/Tests/Support/ShaderStoredForm.h"

namespace
{
// Shaders and mappers made here end up in m_Objects, the list kept by the base fixture. A test
// that deletes one of them itself has to take it out of that list first.
class ScriptMapperTest : public ShaderModelTest
{
protected:
    Shader* Named(const char* name, uint32_t hideFlags = 0)
    {
        Shader* shader = Built(Form(name, {SubShader({Pass("P")})}), false);
        shader->SetHideFlags(hideFlags);
        return shader;
    }
    ScriptMapper* NewMapper()
    {
        ScriptMapper* mapper = CreateObject<ScriptMapper>();
        m_Objects.push_back(mapper);
        return mapper;
    }
};

// Registers the shader by its instance ID, not by pointer, under a name passed separately. An
// entry can therefore outlive its object, which the duplicates test uses.
void Add(ScriptMapper& mapper, Shader* shader, const char* name)
{
    mapper.GetShaders().Add(PPtr<Shader>(shader->GetInstanceID()), core::string(name));
}
}

TEST(LegacyShaderNames, OldNamesTranslateByExactBytes)
{
    struct Case
    {
        const char* oldName;
        const char* currentName;
    };
    // The leading space is part of an old name: "Diffuse" and " Diffuse" are both listed, while a
    // trailing space or a lower-case first letter finds nothing. A null currentName stands for "no
    // translation".
    const Case cases[] = {
        {"Diffuse", "Legacy Shaders/Diffuse"},
        {" Diffuse", "Legacy Shaders/Diffuse"},
        {" Glossy", "Legacy Shaders/Specular"},
        {"RenderFX/Skybox", "Skybox/6 Sided"},
        {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
        {"diffuse", nullptr},
        {"Diffuse ", nullptr},
        {"Standard", nullptr},
    };
    for (const Case& c : cases)
    {
        const char* got = TranslateLegacyShaderName(c.oldName);
        // A missing translation is checked as a null pointer and a found one by its characters,
        // since equal text need not share an address.
        if (c.currentName == nullptr)
            EXPECT_EQ(got, nullptr) << "'" << c.oldName << "'";
        else
            EXPECT_STREQ(got, c.currentName) << "'" << c.oldName << "'";
    }
}

TEST_F(ScriptMapperTest, LookupsFindExactNamesThenTheCurrentNameOfALegacyOne)
{
    ScriptMapper& mapper = EnsureScriptMapper();
    Shader* legacy = Named("Legacy Shaders/Diffuse");
    Shader* standard = Named("Standard");
    Add(mapper, legacy, "Legacy Shaders/Diffuse");
    Add(mapper, standard, "Standard");
    EXPECT_EQ(ScriptMapper::LookupShader("Diffuse"), legacy);
    EXPECT_EQ(ScriptMapper::LookupShader(" Diffuse"), legacy);
    EXPECT_EQ(ScriptMapper::LookupShader("Standard"), standard);
    EXPECT_EQ(ScriptMapper::LookupShader("standard"), nullptr);
    EXPECT_EQ(ScriptMapper::LookupShader("Standar"), nullptr);
    // Added only now, because the lookups above had to reach "Legacy Shaders/Diffuse" through the
    // translation. From here on the exact name is found, so "Diffuse" is no longer translated.
    Shader* diffuse = Named("Diffuse");
    Add(mapper, diffuse, "Diffuse");
    EXPECT_EQ(ScriptMapper::LookupShader("Diffuse"), diffuse) << "a shader of the old name itself wins";
}

// Of two shaders under one name the later replaces the earlier unless it carries every hide flag
// of 61; a shader that no longer exists is skipped.
TEST_F(ScriptMapperTest, HiddenDuplicatesAreChosenOnlyAlone)
{
    struct Case
    {
        uint32_t firstFlags;
        uint32_t secondFlags;
        int expected;
    };
    // 61 is binary 111101 and 60 is 111100, so 60 lacks bit 0 and does not count as hidden: {0,
    // 60} picks the second shader. With {61, 61} the first stays, because only the flags of the
    // later one decide whether it may replace the earlier.
    const Case cases[] = {{0, 61, 0}, {61, 0, 1}, {0, 0, 1}, {61, 61, 0}, {0, 60, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.firstFlags << " then " << c.secondFlags);
        // Each case gets its own mapper, as all pairs use the same name and earlier ones would
        // otherwise take part in the choice.
        ScriptMapper* mapper = NewMapper();
        Shader* shaders[2] = {Named("Test/Twice", c.firstFlags), Named("Test/Twice", c.secondFlags)};
        Add(*mapper, shaders[0], "Test/Twice");
        Add(*mapper, shaders[1], "Test/Twice");
        EXPECT_EQ(mapper->FindShader("Test/Twice"), shaders[c.expected]);
    }
    ScriptMapper* mapper = NewMapper();
    Shader* alone = Named("Test/Alone", 61);
    Add(*mapper, alone, "Test/Alone");
    Shader* gone = Named("Test/Alone");
    Add(*mapper, gone, "Test/Alone");
    // Taken out of the list before the deletion so that no dangling pointer stays in it. The
    // mapper's entry remains and names an object that is gone; were it still there, its flags of 0
    // would let it replace the hidden one.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), gone));
    DeleteObject(gone);
    EXPECT_EQ(mapper->FindShader("Test/Alone"), alone);
}

// The stored form: a count, per entry the reference and the padded name, then the preload byte;
// reading empties the map first, drops a second pair for one shader and rebuilds the name index.
TEST_F(ScriptMapperTest, TheStoredFormRoundTripsAndReadingRebuildsTheIndex)
{
    ScriptMapper* written = NewMapper();
    written->GetShaders().Add(PPtr<Shader>(0), core::string("Hidden/A"));
    written->SetPreloadShaders(true);
    const StoredData stored = Store(*written);
    // Counted from the end, so nothing before the map matters: count 4, reference 12, name length
    // 4, the 8 characters of "Hidden/A" (no padding needed), flag with padding 4, together 32. The
    // length is thus at 4 + 12 = 16 and the text at 20.
    const size_t tail = 4 + 12 + 4 + 8 + 4;
    ASSERT_GE(stored.bytes.size(), tail);
    const uint8_t* entries = stored.bytes.data() + stored.bytes.size() - tail;
    uint32_t count = 0, length = 0;
    memcpy(&count, entries, 4);
    memcpy(&length, entries + 16, 4);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entries + 20), 8), "Hidden/A");
    EXPECT_EQ(stored.bytes.back(), 0) << "padding after the preload byte";
    EXPECT_EQ(stored.bytes[stored.bytes.size() - 4], 1);

    ScriptMapper* read = NewMapper();
    read->GetShaders().Add(PPtr<Shader>(12345), core::string("Stale"));
    ASSERT_TRUE(ReadBinary(*read, stored.bytes));
    EXPECT_TRUE(read->GetPreloadShaders());
    ASSERT_EQ(read->GetShaders().GetObjectToName().size(), 1u);
    EXPECT_EQ(read->GetShaders().GetObjectToName().begin()->second, "Hidden/A");
    ASSERT_EQ(read->GetShaders().GetNameIndex().size(), 1u);
    EXPECT_EQ(read->GetShaders().GetNameIndex().begin()->first, "Hidden/A");

    ReadTolerantly(*read, stored);
    EXPECT_EQ(read->GetShaders().GetNameIndex().size(), 1u);
}

// Baked, the shaders come from the dependency list (by name or a legacy name's current one) and
// the list stays; not baked, from the registry, recorded once in the list.
TEST_F(ScriptMapperTest, UsePassLookupsBakedAndNot)
{
    ScriptMapper& mapper = EnsureScriptMapper();
    Shader* listed = Named("Legacy Shaders/VertexLit");
    Shader* registered = Named("Test/Registered");
    Add(mapper, registered, "Test/Registered");
    dynamic_array<PPtr<Shader> > dependencies(kMemTempAlloc);
    dependencies.push_back(PPtr<Shader>(listed->GetInstanceID()));
    // This shader is in the dependency list but was not added to the registry, so both answers can
    // only come from the list.
    EXPECT_EQ(FindUsePassShader("VertexLit", dependencies, true), listed);
    EXPECT_EQ(FindUsePassShader("Legacy Shaders/VertexLit", dependencies, true), listed);
    EXPECT_EQ(FindUsePassShader("Test/Registered", dependencies, true), nullptr) << "baked lookups ignore the registry";
    EXPECT_EQ(dependencies.size(), 1u);
    // The same lookup runs twice: the first appends the found shader, the second must see that it
    // is there, giving 1 + 1 = 2 entries and not 3.
    EXPECT_EQ(FindUsePassShader("Test/Registered", dependencies, false), registered);
    EXPECT_EQ(FindUsePassShader("Test/Registered", dependencies, false), registered);
    ASSERT_EQ(dependencies.size(), 2u);
    EXPECT_EQ(dependencies[1].GetInstanceID(), registered->GetInstanceID());
    EXPECT_EQ(FindUsePassShader("Test/Unknown", dependencies, false), nullptr);
}
