// A shader's stored form: the byte layout of every structure against an independent reader, the
// round trip through the binary and the tolerant reader, old and partial stored data, tag maps,
// the name table of a pass, the reference walk, the clone error and damaged input.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/GpuProgramRecord.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tests/Support/FreshKeywordRegistry.h"
#include "Runtime/Shaders/Tests/Support/GpuProgramRecordWriter.h"
#include "Runtime/Shaders/Tests/Support/ShaderLayoutReader.h"
#include "Runtime/Shaders/Tests/Support/ShaderStoredForm.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Shaders/Tests/Support/TestShaders.h"
#include "Runtime/Shaders/ZelkoPropertySheet.h"
#include "Runtime/Shaders/Tests/Support/PropertyNames.h"

namespace
{
// Gives the text the tag table holds for an id. Its letter case can differ from the one the id was
// asked for with: "Queue" comes back as "QUEUE". Expected values built through this function
// therefore match what is written.
std::string TagName(int32_t id)
{
    return GetShaderTagName(ShaderTagID(id)).c_str();
}

// Owns the shaders a test makes.
class SerializedShaderTest : public ::testing::Test
{
protected:
    // The framework also calls this after a failed ASSERT has ended a test early, so tests need no
    // cleanup of their own. An object deleted by a test itself would be deleted twice here unless
    // it left the list.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    // The two numbers show up again as instance IDs: the tests find the dependencies 1000 and 1002
    // and the texture 2000. The references are compared by ID only, so the tests look at no
    // objects behind them.
    Shader* MakeTestShader()
    {
        Shader* shader = CreateTestShader("TestObject", 1000, 2000);
        m_Objects.push_back(shader);
        return shader;
    }
    // Makes the target that the reads fill. A fresh one is taken for each read, so that nothing
    // left by an earlier reader can make a later check pass.
    Shader* MakeEmptyShader()
    {
        Shader* shader = CreateObject<Shader>();
        m_Objects.push_back(shader);
        return shader;
    }
    std::vector<Object*> m_Objects;
};

// The stored pass of old or hand-made data: the name table as stored pairs, repeats included, and
// the subprograms' indices as given (no renumbering). The field list is the pass's own.
struct StoredPassWithNames
{
    // Holds both entries when one name is added twice, as the name table test does with "_Dup".
    // The std::map in SerializedPass has room for one of them, so such data could not be written
    // from a real pass.
    StoredNamedEntries<int32_t> names;
    SerializedPass pass;

    // Names the engine's type, not this struct, so the type tree stored with the data describes a
    // SerializedPass to the tolerant reader.
    static const char* GetTypeString() { return "SerializedPass"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(names, "m_NameIndices");
        // The type goes out as a 32-bit integer by way of a local copy. That makes the struct one
        // for writing: a value read into the copy would not reach pass.m_Type.
        int32_t type = pass.m_Type;
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(pass.m_State, "m_State");
        transfer.Transfer(pass.m_ProgramMask, "m_ProgramMask");
        // Stage 0 has no stored slot, so the names are shifted by one: stage 1 is written as
        // "progVertex" and stage 5 as "progDomain". A further stage would need a further name
        // here, as the loop runs up to kShaderStageCount.
        const char* const slots[] = {"progVertex", "progFragment", "progGeometry", "progHull", "progDomain"};
        for (int stage = 1; stage < kShaderStageCount; ++stage)
            transfer.Transfer(pass.m_Programs[stage], slots[stage - 1]);
        transfer.Transfer(pass.m_HasInstancingVariant, "m_HasInstancingVariant");
        transfer.Transfer(pass.m_HasProceduralInstancingVariant, "m_HasProceduralInstancingVariant");
        // The two bools take 2 bytes; 2 more are added here so that the length of the next string
        // starts at a multiple of 4.
        transfer.Align();
        // The order of the three strings is part of the layout, and each is padded on its own. As
        // the loop variable points at the member itself, comparing addresses is enough to pick the
        // field name.
        for (core::string* s : {&pass.m_UseName, &pass.m_Name, &pass.m_TextureName})
        {
            transfer.Transfer(*s, s == &pass.m_UseName ? "m_UseName" : s == &pass.m_Name ? "m_Name" : "m_TextureName");
            transfer.Align();
        }
        transfer.Transfer(pass.m_Tags, "m_Tags");
    }
};

// A tag map's stored pairs as given, repeats included.
struct StoredTagPairs
{
    StoredNamedEntries<core::string> tags;
    static const char* GetTypeString() { return "SerializedTagMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(tags, "tags"); }
};

// A render state as version 1 stored it: one blend state on the state itself.
struct StoredStateVersion1
{
    core::string m_Name{"OLD"};
    SerializedShaderRTBlendState blend;
    SerializedShaderFloatValue zTest{3.0f};
    static const char* GetTypeString() { return "SerializedShaderState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the data as version 1, where the current state carries version 2. The reader needs
        // this mark to know that the blend fields below belong to target 0, since they lie on the
        // state itself without a blend state around them.
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        transfer.Transfer(blend.srcBlend, "srcBlend");
        transfer.Transfer(blend.destBlend, "destBlend");
        transfer.Transfer(blend.srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(blend.destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blend.blendOp, "blendOp");
        transfer.Transfer(blend.blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(blend.colMask, "colMask");
        // The last field stored. Everything else a state has is absent from this data, which is
        // how the test sees fogMode and gpuProgramID keep their defaults.
        transfer.Transfer(zTest, "zTest");
    }
};

// A parsed form as stored before the no-subshader message could be turned off.
struct StoredFormWithoutMessageFlag
{
    SerializedProperties m_PropInfo;
    std::vector<SerializedSubShader> m_SubShaders;
    core::string m_Name{"Old/Form"};
    static const char* GetTypeString() { return "SerializedShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Besides the message flag, the fallback name is not stored either, so a reader must leave
        // alone the one its target already holds.
        transfer.Transfer(m_PropInfo, "m_PropInfo");
        transfer.Transfer(m_SubShaders, "m_SubShaders");
        transfer.Align();
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
    }
};

// The shader must still hold its parsed form, with at least one subshader and one pass in it. The
// reference lives only as long as that form, which ReleaseParsedForm drops and OnAfterLoad frees
// once the runtime model is made.
const SerializedPass& FirstPass(const Shader& shader)
{
    return shader.GetParsedForm()->m_SubShaders[0].m_Passes[0];
}
}

// The whole object, as the independent reader sees the engine's bytes: every field in order, the
// tables written empty, the map of textures unpadded before the baked flag and its padding.
TEST_F(SerializedShaderTest, TheObjectsBytesAreTheStoredLayoutFieldByField)
{
    Shader* shader = MakeTestShader();
    const StoredData stored = Store(*shader);
    layout::Cursor cursor(stored.bytes.data(), stored.bytes.size());
    layout::ShaderObject read = layout::ReadShaderObject(cursor);
    ASSERT_TRUE(cursor.Ok());
    // Ok tells that the independent reader never ran out of bytes, the offset that it left none
    // over. Without the second check, an extra field at the end of the object would go unnoticed.
    EXPECT_EQ(cursor.Offset(), stored.bytes.size());

    EXPECT_EQ(read.name, "TestObject");
    const layout::ParsedForm& form = read.form;
    EXPECT_EQ(form.name, kTestShaderName);
    EXPECT_EQ(form.customEditorName, "TestShaderEditor");
    EXPECT_EQ(form.fallbackName, "Test/Fallback");
    EXPECT_EQ(form.dependencies, (layout::StringPairs{{"BaseMapShader", "Test/BaseMap"}}));
    EXPECT_FALSE(form.disableNoSubshadersMessage);
    ASSERT_EQ(form.properties.size(), 2u);
    EXPECT_EQ(form.properties[0].name, "_Color");
    EXPECT_EQ(form.properties[0].flags, 0x14u);
    EXPECT_EQ(form.properties[0].defValue[2], 0.25f);
    EXPECT_EQ(form.properties[0].texDim, 1);
    EXPECT_EQ(form.properties[1].attributes, (std::vector<std::string>{"NoScaleOffset", "MainTexture"}));
    EXPECT_EQ(form.properties[1].type, 4);
    EXPECT_EQ(form.properties[1].defaultTextureName, "white");
    ASSERT_EQ(form.subShaders.size(), 1u);
    const layout::SubShader& sub = form.subShaders[0];
    EXPECT_EQ(sub.lod, 300);
    // Tags by their stored names (built-in ones in the table's own spelling), in byte-wise order.
    auto storedTags = [](std::initializer_list<std::pair<const char*, const char*> > tags) {
        // The std::map sorts by the bytes of the names, as the writer does, so callers may list
        // tags in any order. Sorting has to come after the trip through the ids, because the
        // table's spelling decides the place: "QUEUE" and "Queue" can sort differently against a
        // neighbour.
        std::map<std::string, std::string> names;
        for (const auto& tag : tags)
            names[TagName(GetShaderTagID(tag.first).id)] = TagName(GetShaderTagID(tag.second).id);
        return layout::StringPairs(names.begin(), names.end());
    };
    EXPECT_EQ(sub.tags.pairs, storedTags({{"IgnoreProjector", "True"}, {"Queue", "Transparent"}, {"RenderType", "Transparent"}}));
    EXPECT_EQ(sub.tags.pairs[1].first, "QUEUE");
    ASSERT_EQ(sub.passes.size(), 3u);

    const layout::Pass& blended = sub.passes[0];
    EXPECT_EQ(blended.type, 0);
    // 6 is binary 110, so bits 1 and 2 are set: the vertex and fragment stages. The reader's
    // programs array starts at stage 1, hence those two are programs[0] and programs[1], and slots
    // 2 to 4 must be empty.
    EXPECT_EQ(blended.programMask, 6u);
    EXPECT_EQ(blended.state.name, "FORWARD");
    EXPECT_EQ(blended.state.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_EQ(blended.state.rtBlend[0].destBlend.val, 10.0f);
    EXPECT_EQ(blended.state.rtBlend[0].srcBlend.name, "<noninit>") << "a value without property";
    EXPECT_EQ(blended.state.rtBlend[1].colMask.name, "_TargetMask");
    EXPECT_EQ(blended.state.rtBlend[7].colMask.val, 15.0f);
    EXPECT_TRUE(blended.state.rtSeparateBlend);
    EXPECT_EQ(blended.state.zTest.name, "_ZTest");
    EXPECT_EQ(blended.state.offsetFactor.val, -1.5f);
    EXPECT_EQ(blended.state.stencilOpFront.pass.val, 2.0f);
    EXPECT_EQ(blended.state.fogColor.name, "_FogColor");
    EXPECT_EQ(blended.state.fogMode, 1);
    EXPECT_EQ(blended.state.gpuProgramID, 7);
    EXPECT_EQ(blended.state.lod, 200);
    EXPECT_TRUE(blended.state.lighting);
    EXPECT_EQ(blended.state.tags.pairs, storedTags({{"LIGHTMODE", "ForwardBase"}, {"PassFlags", "OnlyDirectional"}}));
    EXPECT_TRUE(blended.hasInstancingVariant);
    EXPECT_FALSE(blended.hasProceduralInstancingVariant);
    ASSERT_EQ(blended.programs[0].size(), 4u);
    ASSERT_EQ(blended.programs[1].size(), 4u);
    for (int slot = 2; slot < 5; ++slot)
        EXPECT_TRUE(blended.programs[slot].empty());
    const layout::SubProgram& vertex = blended.programs[0][3];
    EXPECT_EQ(vertex.blobIndex, 6u);
    // Both halves of a pair are signed bytes. The -1 in the third pair would come back as 255 if
    // either side treated them as unsigned.
    EXPECT_EQ(vertex.channels, (std::vector<std::pair<int8_t, int8_t> >{{0, 0}, {3, 4}, {-1, 5}}));
    EXPECT_EQ(vertex.sourceMap, 9);
    EXPECT_EQ(vertex.tier, 1);
    EXPECT_EQ(vertex.gpuProgramType, 4);
    EXPECT_EQ(vertex.requirements, 0x21);
    ASSERT_EQ(vertex.constantBuffers.size(), 1u);
    EXPECT_EQ(vertex.constantBuffers[0].size, 140);
    ASSERT_EQ(vertex.constantBuffers[0].structs.size(), 1u);
    EXPECT_EQ(vertex.constantBuffers[0].structs[0].structSize, 32);
    EXPECT_EQ(vertex.constantBuffers[0].structs[0].matrices[0].rowCount, 2);
    EXPECT_EQ(blended.programs[1][3].blobIndex, 0xFFFFFFFFu);
    EXPECT_EQ(blended.programs[1][0].textures[1].dim, 5);
    EXPECT_TRUE(blended.programs[1][0].textures[1].multiSampled);
    EXPECT_EQ(blended.programs[1][0].samplers[0].sampler, 0x45u);

    // Names numbered in order of first use: the first vertex variant's vector, then its matrix.
    const std::map<std::string, int32_t> names(blended.nameIndices.begin(), blended.nameIndices.end());
    EXPECT_EQ(names.size(), blended.nameIndices.size()) << "each name once";
    EXPECT_EQ(names.at("_Color"), 0);
    EXPECT_EQ(names.at("zelko_ObjectToWorld"), 1);
    // n names with indices in 0 to n-1 that leave no slot unmarked must each have an index of
    // their own. With three names, the indices 0, 1, 1 would leave slot 2 false and be counted
    // below. The range is asserted before the value is used as a subscript.
    std::vector<bool> used(names.size(), false);
    for (const auto& entry : names)
    {
        ASSERT_GE(entry.second, 0);
        ASSERT_LT(size_t(entry.second), used.size());
        used[size_t(entry.second)] = true;
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "indices 0 to n-1";

    // Passes 1 and 2 carry no programs to name things for: the first holds just the path of the
    // pass it uses, and its name table is empty; the second has its own name, texture name and
    // tags. The fields of the other kinds are still in the stream, as every pass has the same
    // layout.
    EXPECT_EQ(sub.passes[1].type, 1);
    EXPECT_EQ(sub.passes[1].useName, "Test/BaseMap/SHADOWCASTER");
    EXPECT_TRUE(sub.passes[1].nameIndices.empty());
    EXPECT_EQ(sub.passes[2].type, 2);
    EXPECT_EQ(sub.passes[2].name, "GRABBED");
    EXPECT_EQ(sub.passes[2].textureName, "_GrabTexture");
    EXPECT_EQ(sub.passes[2].tags.pairs, storedTags({{"LIGHTMODE", "Always"}}));

    EXPECT_TRUE(read.platforms.empty() && read.offsets.empty() && read.compressedLengths.empty() && read.decompressedLengths.empty() &&
                read.compressedBlob.empty());
    ASSERT_EQ(read.dependencies.size(), 2u);
    EXPECT_EQ(read.dependencies[1].fileID, 1002);
    ASSERT_EQ(read.nonModifiableTextures.size(), 1u);
    EXPECT_EQ(read.nonModifiableTextures[0].first, "_Noise");
    EXPECT_EQ(read.nonModifiableTextures[0].second.fileID, 2000);
    EXPECT_TRUE(read.shaderIsBaked);
    // The texture reference (12 bytes), then the flag at once and 3 padding bytes.
    const std::vector<uint8_t> tail(stored.bytes.end() - 16, stored.bytes.end());
    // The 16 bytes are 12 + 1 + 3. D0 07 00 00 is 2000 with the low byte first, the remaining 8
    // bytes of the reference are 0, and the 1 directly after them is the baked flag.
    EXPECT_EQ(tail, (std::vector<uint8_t>{0xD0, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
}

// Single structures written by the engine against the bytes their field lists give.
TEST_F(SerializedShaderTest, EachStructuresBytesFollowItsFieldList)
{
    // The write function runs in the loop at the end of the test and not while the table is
    // filled, so a failure appears under the trace text of its own case.
    struct Case
    {
        const char* what;
        std::function<std::vector<uint8_t>()> write;
        ByteImage expected;
    };
    std::vector<Case> cases;
    {
        ByteImage e;
        // The first string takes 4 bytes of length, 5 characters and 3 of padding, 12 in all; the
        // second takes 4 + 4 = 8 and ends on a multiple of 4 by itself.
        e.AddString("abcde").Add(uint8_t(0)).Add(uint8_t(0)).Add(uint8_t(0)).AddString("xyzw");
        cases.push_back({"a string of 5 is followed by 3 padding bytes, one of 4 by none", [] {
                             SerializedShaderDependency d{core::string("abcde"), core::string("xyzw")};
                             return Store(d).bytes;
                         },
                         e});
    }
    {
        ByteImage e;
        // 3 × 4 + 1 + 1 + 2 = 16 bytes. The name index 3 is written as set, since the parameter is
        // stored on its own and no pass numbers its names.
        e.Add(int32_t(3)).Add(int32_t(1)).Add(int32_t(2)).Add(uint8_t(1)).Add(int8_t(5)).Add(uint16_t(0));
        cases.push_back({"a texture parameter is three integers, the bool, the dimension and 2 padding bytes", [] {
                             TextureParameter t;
                             t.m_NameIndex = 3;
                             t.m_Index = 1;
                             t.m_SamplerIndex = 2;
                             t.m_MultiSampled = true;
                             t.m_Dim = kShaderTexDim2DArray;
                             return Store(t).bytes;
                         },
                         e});
    }
    {
        ByteImage e;
        // The leading -1 is the name index of a parameter that no pass has numbered. After it come
        // the index 32, the array size 2, then type and dimension as one byte each and 2 bytes of
        // padding.
        e.Add(int32_t(-1)).Add(int32_t(32)).Add(int32_t(2)).Add(int8_t(1)).Add(int8_t(3)).Add(uint16_t(0));
        cases.push_back({"a vector parameter takes 16 bytes", [] {
                             VectorParameter v;
                             v.m_Index = 32;
                             v.m_ArraySize = 2;
                             v.m_Type = kShaderParamInt;
                             v.m_Dim = 3;
                             return Store(v).bytes;
                         },
                         e});
    }
    {
        ByteImage e;
        // "Generic" has 7 characters, so 4 + 7 needs 1 byte of padding before the dimension, and
        // the whole is 16 bytes.
        e.AddString("Generic").Align().Add(int32_t(1));
        cases.push_back({"a default texture: its name, padding, then the dimension (1 when not set)", [] {
                             SerializedTextureProperty t;
                             t.m_DefaultName = core::string("Generic");
                             return Store(t).bytes;
                         },
                         e});
    }
    {
        ByteImage e;
        // The first value is the blob index of a subprogram that was given none, all bits set. Two
        // zeros follow, then the count 3 with the indices as 16-bit values: 6 bytes, and 2 of
        // padding to reach a multiple of 4 before tier and type.
        e.Add(uint32_t(0xFFFFFFFF)).Add(int32_t(0)).Add(int32_t(0)).Add(int32_t(3));
        e.Add(uint16_t(1)).Add(uint16_t(2)).Add(uint16_t(3)).Add(uint16_t(0));
        e.Add(int8_t(-1)).Add(int8_t(9)).Add(uint16_t(0));
        // Eight parameter lists, all empty, so each is just its count of 0. A list added to or
        // dropped from the subprogram would move the requirements after them.
        for (int i = 0; i < 8; ++i)
            e.Add(int32_t(0));
        e.Add(int32_t(0x40));
        cases.push_back({"three keyword indices take 4 + 6 bytes and 2 padding bytes; tier and type one byte each, then padding", [] {
                             SerializedSubProgram s;
                             s.m_KeywordIndices.push_back(1);
                             s.m_KeywordIndices.push_back(2);
                             s.m_KeywordIndices.push_back(3);
                             s.m_ShaderHardwareTier = -1;
                             s.m_GpuProgramType = 9;
                             s.m_ShaderRequirements = 0x40;
                             return Store(s).bytes;
                         },
                         e});
    }
    {
        ByteImage e;
        // 4 bytes of value, 4 of length, the 9 characters of the name and 3 of padding: 20 bytes.
        e.Add(2.5f).AddString("<noninit>").Align();
        cases.push_back({"a value without property stores the name \"<noninit>\"", [] {
                             SerializedShaderFloatValue v(2.5f);
                             return Store(v).bytes;
                         },
                         e});
    }
    {
        ByteImage e;
        e.Add(int32_t(2)).AddString("TestOrderA").Align().AddString("One").Align().AddString("TestOrderB").Align().AddString("Two").Align();
        cases.push_back({"a tag map lists names byte-wise whatever their ids, and is not padded after", [] {
                             // TestOrderB is registered before TestOrderA, so the order in which
                             // the ids were given out is not the expected one. The writer has to
                             // sort by name before it stores anything.
                             SerializedTagMap m;
                             m.tags[GetShaderTagID("TestOrderB")] = GetShaderTagID("Two");
                             m.tags[GetShaderTagID("TestOrderA")] = GetShaderTagID("One");
                             return Store(m).bytes;
                         },
                         e});
    }
    {
        ByteImage e;
        e.Add(int32_t(1)).AddString("<unknown tag>").Align().AddString("Second").Align();
        cases.push_back({"two ids with one name give one entry, the larger id's value winning", [] {
                             // Neither id was ever given out, so both have the text "<unknown
                             // tag>". Entries are collected by name in ascending id order; 900002
                             // comes second and replaces "First" with "Second", leaving a count of
                             // 1.
                             SerializedTagMap m;
                             m.tags[ShaderTagID(900001)] = GetShaderTagID("First");
                             m.tags[ShaderTagID(900002)] = GetShaderTagID("Second");
                             return Store(m).bytes;
                         },
                         e});
    }
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.write(), c.expected.bytes);
    }
}

// A default pass as the independent reader finds it: the two bools start at a multiple of 4
// and are followed by 2 padding bytes.
TEST_F(SerializedShaderTest, ThePassesBoolsArePaddedAfterThePrograms)
{
    SerializedPass pass;
    pass.m_HasProceduralInstancingVariant = true;
    pass.m_UseName = core::string("A/B");
    const StoredData stored = Store(pass);
    layout::Cursor cursor(stored.bytes.data(), stored.bytes.size());
    const layout::Pass read = layout::ReadPass(cursor);
    ASSERT_TRUE(cursor.Ok());
    EXPECT_EQ(cursor.Offset(), stored.bytes.size());
    EXPECT_TRUE(read.hasProceduralInstancingVariant);
    EXPECT_EQ(read.useName, "A/B");
    EXPECT_EQ(read.state.fogMode, -1);
    EXPECT_EQ(read.state.gpuProgramID, -1);
    // Counted from the end: tags (4), three strings (4 + 4 + 4 + "A/B" padded 4), the bools and padding.
    const size_t bools = stored.bytes.size() - 4 - 4 - 4 - 8 - 4;
    // The 24 bytes subtracted above are all in units of 4, so this also holds the total size to a
    // multiple of 4. Without padding after the last program the bools could start anywhere.
    EXPECT_EQ(bools % 4, 0u);
    // In stored order: m_HasInstancingVariant is 0, m_HasProceduralInstancingVariant is the 1 set
    // above, and two zeros pad. Setting only the second one shows that the two are not swapped.
    EXPECT_EQ(std::vector<uint8_t>(stored.bytes.begin() + long(bools), stored.bytes.begin() + long(bools) + 4), (std::vector<uint8_t>{0, 1, 0, 0}));
}

// The type tree declares the field lists with their versions and align flags.
TEST_F(SerializedShaderTest, TheTypeTreeDeclaresTheFieldsWithVersionsAndAlignment)
{
    Shader* shader = MakeTestShader();
    const StoredData stored = Store(*shader);
    const TypeTreeCursor root = stored.tree.Root();
    std::vector<std::string> fields;
    // One string per field joins name, type and align flag, so a single comparison covers the
    // order too. m_NonModifiableTextures is expected without the flag, which matches the object's
    // bytes: the baked flag follows the map at once.
    for (TypeTreeCursor c = root.FirstChild(); c; c = c.NextSibling())
        fields.push_back(std::string(c.Name()) + ":" + c.Type() + ((c.GetNode().m_MetaFlag & kMetaAlignBytes) ? ":align" : ""));
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string:align", "m_ParsedForm:SerializedShader", "platforms:vector:align",
                                                "offsets:vector:align", "compressedLengths:vector:align", "decompressedLengths:vector:align",
                                                "compressedBlob:vector:align", "m_Dependencies:vector:align", "m_NonModifiableTextures:map",
                                                "m_ShaderIsBaked:bool:align"}));
    // Versions and align flags deeper down, found by walking the tree.
    int states = 0, subPrograms = 0, alignedBools = 0, tiers = 0;
    // The lambda calls itself by name, which needs a std::function declared beforehand and
    // captured by reference; with auto it could not refer to itself.
    std::function<void(TypeTreeCursor)> walk = [&](TypeTreeCursor node) {
        const std::string type = node.Type(), name = node.Name();
        // A wrong version subtracts 100, so correct nodes cannot hide it: four right subprograms
        // and one wrong give -96, not the 5 expected below.
        if (type == "SerializedShaderState")
            states += node.GetNode().m_Version == 2 ? 1 : -100;
        if (type == "SerializedSubProgram")
            subPrograms += node.GetNode().m_Version == 2 ? 1 : -100;
        if (name == "m_HasProceduralInstancingVariant" && (node.GetNode().m_MetaFlag & kMetaAlignBytes))
            ++alignedBools;
        if (name == "m_GpuProgramType" && type == "SInt8" && (node.GetNode().m_MetaFlag & kMetaAlignBytes))
            ++tiers;
        for (TypeTreeCursor c = node.FirstChild(); c; c = c.NextSibling())
            walk(c);
    };
    walk(root);
    // One state per pass prototype; one subprogram prototype per program slot.
    EXPECT_EQ(states, 1);
    EXPECT_EQ(subPrograms, 5);
    EXPECT_EQ(alignedBools, 1);
    EXPECT_EQ(tiers, 5);
}

// Written once, the shader reads back through both readers with the same parsed form: names and
// keyword bits resolved, and a second write gives the same bytes.
TEST_F(SerializedShaderTest, EveryReaderGivesBackWhatWasWritten)
{
    Shader* source = MakeTestShader();
    const StoredData stored = Store(*source);
    const SerializedPass& sourcePass = FirstPass(*source);
    // Both readers get the same bytes and must pass the same checks. The binary one relies on the
    // field order alone, the tolerant one on the stored type tree.
    for (const bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "tolerant reader" : "binary reader");
        Shader* read = MakeEmptyShader();
        if (tolerant)
            ReadTolerantly(*read, stored);
        else
            ASSERT_TRUE(ReadBinary(*read, stored.bytes));
        EXPECT_EQ(read->GetShaderName(), kTestShaderName) << "the parsed form's name wins";
        EXPECT_STREQ(read->GetName(), kTestShaderName);
        EXPECT_TRUE(read->IsBaked());
        ASSERT_EQ(read->GetDependencies().size(), 2u);
        EXPECT_EQ(read->GetDependencies()[0].GetInstanceID(), 1000);
        EXPECT_EQ(read->GetNonModifiableTextures().at(core::string("_Noise")).GetInstanceID(), 2000);
        const SerializedPass& pass = FirstPass(*read);
        for (int stage : {int(kShaderStageVertex), int(kShaderStageFragment)})
        {
            ASSERT_EQ(pass.m_Programs[stage].m_SubPrograms.size(), 4u);
            for (size_t v = 0; v < 4; ++v)
            {
                const SerializedSubProgram& got = pass.m_Programs[stage].m_SubPrograms[v];
                const SerializedSubProgram& want = sourcePass.m_Programs[stage].m_SubPrograms[v];
                // The stream holds keywords as indices into the pass's name table, not as bits.
                // Equal sets therefore mean that every index was turned back into its name, and
                // the name into its bit in the registry.
                EXPECT_EQ(got.m_KeywordSet, want.m_KeywordSet);
                EXPECT_EQ(got.m_KeywordSet.Count(), 2);
                ASSERT_EQ(got.m_VectorParams.size(), want.m_VectorParams.size());
                EXPECT_EQ(got.m_VectorParams[0].m_Name, "_Color");
                EXPECT_EQ(got.m_ShaderHardwareTier, want.m_ShaderHardwareTier);
            }
        }
        const SerializedSubProgram& vertex = pass.m_Programs[kShaderStageVertex].m_SubPrograms[0];
        EXPECT_EQ(vertex.m_ConstantBuffers[0].m_Name, "ZelkoPerDraw");
        EXPECT_EQ(vertex.m_ConstantBuffers[0].m_StructParams[0].m_MatrixMembers[0].m_Name, "basis");
        EXPECT_EQ(vertex.m_ConstantBufferBindings[0].m_Name, "ZelkoPerDraw");
        EXPECT_EQ(pass.m_Programs[kShaderStageFragment].m_SubPrograms[0].m_UAVParams[0].m_Name, "_Output");
        EXPECT_EQ(pass.m_State.zTest.name, PropertyNamed("_ZTest"));
        EXPECT_EQ(pass.m_State.zWrite.name.index, -1);
        EXPECT_EQ(pass.m_State.m_Tags.tags, sourcePass.m_State.m_Tags.tags);
        // Equal bytes need more than equal fields: the names must be numbered in the same order
        // again and the tags sorted alike. The object's own name must also have survived: the
        // stream starts with "TestObject", although GetName now answers with the parsed form's
        // name.
        EXPECT_EQ(Store(*read).bytes, stored.bytes);
    }
}

// After load the pass count and texture properties come from the runtime model made of the read
// form; a shader read without subshaders has none and keeps the name it was given.
TEST_F(SerializedShaderTest, TheLoadedModelAnswersThePassCountAndTextureProperties)
{
    Shader* source = MakeEmptyShader();
    FillShaderFormWithPasses(*source->GetParsedForm(), "Test/ThreePasses", 3, {"_MainTex"});
    const StoredData stored = Store(*source);
    Shader* read = MakeEmptyShader();
    ASSERT_TRUE(ReadBinary(*read, stored.bytes));
    // This step builds the runtime model and then frees the parsed form. Whatever a test wants
    // from the form has to be looked at between ReadBinary and this call; afterwards the pass
    // count and the texture properties come from the model.
    read->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(read->GetParsedForm(), nullptr) << "the form is freed once the model exists";
    EXPECT_EQ(read->GetActivePassCount(), 3);
    ASSERT_EQ(read->GetTextureProperties().size(), 1u);
    EXPECT_EQ(read->GetTextureProperties()[0], PropertyNamed("_MainTex"));
    EXPECT_STREQ(read->GetName(), "Test/ThreePasses");

    // The form of this shader has neither a name nor subshaders, so after the read the object's
    // own name is the only one there is, and it must not be replaced by an empty one.
    Shader* named = MakeEmptyShader();
    named->SetName("Only/A/Name");
    Shader* nameOnly = MakeEmptyShader();
    ASSERT_TRUE(ReadBinary(*nameOnly, Store(*named).bytes));
    nameOnly->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(nameOnly->GetActivePassCount(), 0);
    EXPECT_TRUE(nameOnly->GetTextureProperties().empty());
    EXPECT_STREQ(nameOnly->GetName(), "Only/A/Name");
}

// A version 1 state reads its one blend state into target 0 without separate blending; fields
// the stored data lacks keep their defaults, and a form without the message flag leaves it false.
TEST_F(SerializedShaderTest, TheTolerantReaderTakesOldAndPartialData)
{
    StoredStateVersion1 old;
    old.blend.srcBlend = SerializedShaderFloatValue(5.0f);
    old.blend.destBlend = SerializedShaderFloatValue(10.0f);
    old.blend.colMask.name = PropertyNamed("_OldMask");
    SerializedShaderState state;
    // Set to true beforehand, so that the false expected below can only come from the reader
    // handling version 1, not from the default of a new state.
    state.rtSeparateBlend = true;
    ReadTolerantly(state, Store(old));
    EXPECT_EQ(state.m_Name, "OLD");
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_EQ(state.rtBlend[0].destBlend.val, 10.0f);
    EXPECT_EQ(state.rtBlend[0].colMask.name, PropertyNamed("_OldMask"));
    EXPECT_FALSE(state.rtSeparateBlend);
    // Version 1 data says nothing about targets 1 to 7. They must keep the values they were made
    // with and not receive copies of target 0.
    for (int target = 1; target < 8; ++target)
    {
        EXPECT_EQ(state.rtBlend[target].srcBlend.val, 1.0f);
        EXPECT_EQ(state.rtBlend[target].colMask.val, 15.0f);
    }
    EXPECT_EQ(state.zTest.val, 3.0f);
    EXPECT_EQ(state.fogMode, kFogUnknown);
    EXPECT_EQ(state.gpuProgramID, -1);

    StoredFormWithoutMessageFlag partial;
    SerializedShader form;
    // Given before the read and missing from the data, so it has to come through unchanged: a
    // reader that reset absent fields would leave an empty name.
    form.m_FallbackName = core::string("Kept");
    ReadTolerantly(form, Store(partial));
    EXPECT_EQ(form.m_Name, "Old/Form");
    EXPECT_EQ(form.m_FallbackName, "Kept");
    EXPECT_FALSE(form.m_DisableNoSubshadersMessage);
}

// Of stored tag pairs with equal keys the first counts; entries held before stay unless replaced.
TEST_F(SerializedShaderTest, RepeatedTagKeysKeepTheFirstValueAndMergeIntoHeldTags)
{
    StoredTagPairs pairs;
    pairs.tags.emplace(core::string("Queue"), core::string("Geometry"));
    pairs.tags.emplace(core::string("Queue"), core::string("Overlay"));
    pairs.tags.emplace(core::string("RenderType"), core::string("Opaque"));
    const StoredData stored = Store(pairs);
    for (const bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "tolerant reader" : "binary reader");
        SerializedTagMap map;
        // Held before the read: "Stay" does not occur in the data, "RenderType" does and has to
        // change from "Old" to "Opaque".
        map.tags[GetShaderTagID("Stay")] = GetShaderTagID("Here");
        map.tags[GetShaderTagID("RenderType")] = GetShaderTagID("Old");
        if (tolerant)
            ReadTolerantly(map, stored);
        else
            ASSERT_TRUE(ReadBinary(map, stored.bytes));
        // Queue is new, RenderType is replaced in place and Stay is untouched, which makes three.
        // The stored "Overlay" adds nothing, as its key was already taken by "Geometry".
        ASSERT_EQ(map.tags.size(), 3u);
        // Asked for in lower case on purpose of the check: tag ids ignore letter case, so this
        // reaches the entry stored as "Queue".
        EXPECT_EQ(TagName(map.tags.at(GetShaderTagID("queue")).id), "Geometry");
        EXPECT_EQ(TagName(map.tags.at(GetShaderTagID("RenderType")).id), "Opaque");
        EXPECT_EQ(TagName(map.tags.at(GetShaderTagID("Stay")).id), "Here");
    }
}

// The name table of a read pass: the first of equal stored names keeps its index, indices the
// table lacks leave names empty, keywords go through the registry and an over-limit name sets no
// bit; writing numbers the names again from 0 in order of first use, equal names sharing one.
TEST_F(SerializedShaderTest, ThePassNameTableResolvesAndRebuilds)
{
    // The test depends on exactly how full the registry is. Names registered by other tests would
    // shift the numbers, and TEST_KW_A would not land in the last slot.
    FreshKeywordRegistry fresh;
    StoredPassWithNames stored;
    stored.names.emplace(core::string("_Dup"), 0);
    // This repeat has index 1, and so does "_Other" below. If it were not dropped, index 1 would
    // have two names; as it is, 0 means "_Dup" and 1 means "_Other".
    stored.names.emplace(core::string("_Dup"), 1);
    stored.names.emplace(core::string("_Other"), 1);
    stored.names.emplace(core::string("TEST_KW_A"), 2);
    stored.names.emplace(core::string("TEST_KW_OVER"), 3);
    stored.pass.m_ProgramMask = 1u << kShaderStageVertex;
    SerializedSubProgram sub;
    // 0 and 1 are in the table, 7 is beyond it and -1 is the index of an item without a name, so
    // the four parameters read as "_Dup", "_Other", "" and "".
    for (int32_t index : {0, 1, 7, -1})
    {
        VectorParameter v;
        v.m_NameIndex = index;
        sub.m_VectorParams.push_back(v);
    }
    // Index 2 leads to TEST_KW_A and 3 to TEST_KW_OVER, while 9 is not in the table at all. One of
    // the three can set a bit.
    sub.m_KeywordIndices.push_back(2);
    sub.m_KeywordIndices.push_back(3);
    sub.m_KeywordIndices.push_back(9);
    stored.pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(sub);
    // A slot outside the mask is neither resolved nor renumbered.
    stored.pass.m_Programs[kShaderStageGeometry].m_SubPrograms.push_back(sub);
    const StoredData bytes = Store(stored);

    // Fill the registry up to its limit but the one name the pass registers first.
    for (int i = kBuiltinShaderKeywordCount; i < ShaderKeywordSet::kMaxKeywords - 1; ++i)
        ASSERT_EQ(GetShaderKeywordIndex(("_TEST_FILL_" + std::to_string(i)).c_str()), i);
    // The registry is not reset between the rounds. The first read registers TEST_KW_A in the one
    // free slot; the second finds it there, so both must give the same result.
    for (const bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "tolerant reader" : "binary reader");
        LogCapture log;
        SerializedPass pass;
        if (tolerant)
            ReadTolerantly(pass, bytes);
        else
            ASSERT_TRUE(ReadBinary(pass, bytes.bytes));
        const SerializedSubProgram& got = pass.m_Programs[kShaderStageVertex].m_SubPrograms[0];
        EXPECT_EQ(got.m_VectorParams[0].m_Name, "_Dup");
        EXPECT_EQ(got.m_VectorParams[1].m_Name, "_Other");
        EXPECT_EQ(got.m_VectorParams[2].m_Name, "");
        EXPECT_EQ(got.m_VectorParams[3].m_Name, "");
        // The fill ended at 254, leaving 255 as the last index. The read has already registered
        // the name, so this call only looks it up; had the read missed it, the check of the bit
        // below would fail.
        const int a = GetShaderKeywordIndex("TEST_KW_A");
        EXPECT_EQ(a, 255);
        bool ignored = false;
        GetShaderKeywordIndex("TEST_KW_OVER", &ignored);
        EXPECT_TRUE(ignored);
        EXPECT_EQ(got.m_KeywordSet.Count(), 1) << "the over-limit name sets no bit";
        EXPECT_TRUE(got.m_KeywordSet.IsEnabled(a));
        EXPECT_EQ(pass.m_Programs[kShaderStageGeometry].m_SubPrograms[0].m_VectorParams[0].m_Name, "");

        // Throws away the stored numbering and counts again over the stages in the mask.
        // TEST_KW_OVER has no bit and so leaves no trace in the new table, which has three entries
        // where four names were read.
        pass.BuildNameIndices();
        EXPECT_EQ(pass.m_NameIndices,
                  (std::map<core::string, int32_t>{{core::string("_Dup"), 0}, {core::string("_Other"), 1}, {core::string("TEST_KW_A"), 2}}));
        // got refers into the pass and not to a copy, so it shows the new numbers here.
        EXPECT_EQ(got.m_VectorParams[0].m_NameIndex, 0);
        EXPECT_EQ(got.m_VectorParams[1].m_NameIndex, 1);
        EXPECT_EQ(got.m_VectorParams[2].m_NameIndex, -1) << "an item without a name has no index";
        ASSERT_EQ(got.m_KeywordIndices.size(), 1u);
        EXPECT_EQ(got.m_KeywordIndices[0], 2);
        // This parameter was never given its name. Renumbering would have turned its index into
        // -1, so the 1 is still the stored one and shows that the slot was left alone.
        EXPECT_EQ(pass.m_Programs[kShaderStageGeometry].m_SubPrograms[0].m_VectorParams[1].m_NameIndex, 1);
    }
}

// Equal names used by several items share the index of the first use.
TEST_F(SerializedShaderTest, BuildingGivesEqualNamesOneIndexInOrderOfFirstUse)
{
    SerializedPass pass;
    pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    SerializedSubProgram vertex, fragment;
    // "_B" comes first and gets 0, "_A" gets 1, and the second "_B" shares the 0. Sorting the
    // names would have given "_A" the 0, so the test can tell first use from alphabetical order.
    for (const char* name : {"_B", "_A", "_B"})
    {
        VectorParameter v;
        v.m_Name = core::string(name);
        vertex.m_VectorParams.push_back(v);
    }
    TextureParameter t;
    t.m_Name = core::string("_A");
    fragment.m_TextureParams.push_back(t);
    BufferBinding b;
    b.m_Name = core::string("_C");
    fragment.m_BufferParams.push_back(b);
    fragment.m_KeywordSet.Enable(GetShaderKeywordIndex("FOG_LINEAR"));
    // The pass takes copies, so the new indices have to be read from the pass below; the local
    // subprograms stay as they are.
    pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(vertex);
    pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(fragment);
    pass.BuildNameIndices();
    // The vertex stage is numbered before the fragment stage, and within a subprogram the
    // parameters before the keywords: the fragment texture reuses 1, the buffer takes 2 and the
    // keyword 3.
    EXPECT_EQ(pass.m_NameIndices, (std::map<core::string, int32_t>{{core::string("_B"), 0},
                                                                   {core::string("_A"), 1},
                                                                   {core::string("_C"), 2},
                                                                   {core::string("FOG_LINEAR"), 3}}));
    const SerializedSubProgram& v = pass.m_Programs[kShaderStageVertex].m_SubPrograms[0];
    EXPECT_EQ(v.m_VectorParams[2].m_NameIndex, 0);
    EXPECT_EQ(pass.m_Programs[kShaderStageFragment].m_SubPrograms[0].m_TextureParams[0].m_NameIndex, 1);
    EXPECT_EQ(pass.m_Programs[kShaderStageFragment].m_SubPrograms[0].m_KeywordIndices[0], 3);
}

// The reference walk visits the dependencies and the non-modifiable textures and stores its answers.
TEST_F(SerializedShaderTest, TheReferenceWalkRemapsDependenciesAndTextures)
{
    // Answers each id with the next one, so that a stored answer differs from the id it replaces,
    // and records the ids in the order they are visited.
    class AddOne : public GenerateIDFunctor
    {
    public:
        int32_t RemapID(int32_t id, uint32_t) override
        {
            seen.push_back(id);
            return id + 1;
        }
        std::vector<int32_t> seen;
    };
    Shader* shader = MakeTestShader();
    AddOne functor;
    PPtrRemapTransfer walk(0, true);
    walk.SetFunctor(&functor);
    shader->VirtualTransferRemapPPtrs(walk);
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{1000, 1002, 2000}));
    // 1002 was answered with 1003 and must now stand in the list, just as 2000 has become 2001 in
    // the texture map. Seeing the ids alone would not show that the answers were written back.
    EXPECT_EQ(shader->GetDependencies()[1].GetInstanceID(), 1003);
    EXPECT_EQ(shader->GetNonModifiableTextures().at(core::string("_Noise")).GetInstanceID(), 2001);
}

// A shader whose parsed form was released logs the clone error once and writes an empty form,
// which stays attached; the copy reads back without subshaders.
TEST_F(SerializedShaderTest, WritingAReleasedFormLogsTheCloneErrorOnce)
{
    Shader* shader = MakeTestShader();
    shader->ReleaseParsedForm();
    ASSERT_EQ(shader->GetParsedForm(), nullptr);
    LogCapture log;
    // Writing changes the shader here: it finds no form, logs, and attaches an empty one. The
    // later checks depend on this first write having happened.
    const std::vector<uint8_t> first = Store(*shader).bytes;
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Trying to clone shader (TestObject) at runtime.\nAs we unload shader source data after loading it, we cannot create a copy, so "
              "error shader will be used instead.");
    EXPECT_EQ(log.Entries()[0].mode & 1, 1);
    EXPECT_EQ(log.Entries()[0].instanceID, shader->GetInstanceID());
    ASSERT_NE(shader->GetParsedForm(), nullptr);
    EXPECT_EQ(Store(*shader).bytes, first);
    EXPECT_EQ(log.Entries().size(), 1u) << "the second write finds the empty form";

    layout::Cursor cursor(first.data(), first.size());
    const layout::ShaderObject read = layout::ReadShaderObject(cursor);
    ASSERT_TRUE(cursor.Ok());
    EXPECT_TRUE(read.form.name.empty());
    EXPECT_TRUE(read.form.properties.empty());
    EXPECT_TRUE(read.form.subShaders.empty());
    // The dependency list belongs to the shader and not to its parsed form, so releasing the form
    // leaves both references in place and they are still written.
    EXPECT_EQ(read.dependencies.size(), 2u);
}

// Damaged input: cut at every field boundary and with huge counts, neither reader reads past the
// bytes, and the binary reader reports the damage; no count resizes beyond what the bytes hold.
TEST_F(SerializedShaderTest, DamagedInputIsRefusedWithoutReadingPastIt)
{
    Shader* source = MakeTestShader();
    const StoredData stored = Store(*source);
    LogCapture log;
    // Every 4-byte boundary of the first pass and a spread over the rest.
    for (size_t size = 0; size < stored.bytes.size(); size += (size < 1200 ? 4 : 97))
    {
        SCOPED_TRACE(size);
        // A vector of exactly the cut length, not a shorter view of the full bytes, so that
        // reading past the cut would leave the vector's own elements.
        const std::vector<uint8_t> cut(stored.bytes.begin(), stored.bytes.begin() + long(size));
        Shader* read = MakeEmptyShader();
        // Each cut is a true prefix, the empty one included, and the object needs every byte up to
        // its final padding, so each must be refused.
        EXPECT_FALSE(ReadBinary(*read, cut));
        // The type tree stays whole and only the data is cut, so the reader expects fields that
        // are no longer there. No result is checked: the call has to come back without leaving the
        // bytes.
        StoredData partial{stored.tree, cut};
        Shader* tolerant = MakeEmptyShader();
        ReadTolerantly(*tolerant, partial);
    }
    // Huge counts in place of the property, subshader, pass and tag counts.
    layout::Cursor cursor(stored.bytes.data(), stored.bytes.size());
    // The object's name comes first in the stream; the property count starts right where it ends.
    cursor.String();
    const size_t propertiesAt = cursor.Offset();
    struct Hit
    {
        const char* what;
        size_t at;
    };
    std::vector<Hit> hits = {{"properties", propertiesAt}};
    layout::Cursor walk(stored.bytes.data(), stored.bytes.size());
    walk.String();
    // Properties differ in size, so they are read one by one to find out where they end. The
    // subshader count follows after the alignment.
    const int32_t props = walk.Count(1);
    for (int32_t i = 0; i < props; ++i)
        layout::ReadProperty(walk);
    walk.Align();
    hits.push_back({"subshaders", walk.Offset()});
    // A subshader starts with its passes and a pass with its name table. Stepping over one 4-byte
    // count therefore lands on the next: subshaders at n, passes at n + 4, name table at n + 8.
    walk.I32();
    hits.push_back({"passes", walk.Offset()});
    walk.I32();
    hits.push_back({"name table", walk.Offset()});
    // 0x7FFFFFFF is the largest signed count, and -1 becomes 4294967295 when taken as unsigned.
    // 0x10000000 is 268435456, and times an element size of 16 it is 2 to the 32nd, which wraps to
    // 0 in 32 bits; a size check done that way would let it through.
    for (const Hit& hit : hits)
        for (const int32_t count : {0x7FFFFFFF, -1, 0x10000000})
        {
            SCOPED_TRACE(std::string(hit.what) + " " + std::to_string(count));
            // Only this copy is damaged, in one count at a time, so every combination starts from
            // good bytes.
            std::vector<uint8_t> bad(stored.bytes);
            memcpy(bad.data() + hit.at, &count, 4);
            Shader* read = MakeEmptyShader();
            EXPECT_FALSE(ReadBinary(*read, bad));
            StoredData tolerantBad{stored.tree, bad};
            Shader* tolerant = MakeEmptyShader();
            ReadTolerantly(*tolerant, tolerantBad);
            // Whatever the tolerant reader makes of the rest, no count outgrows the bytes.
            EXPECT_LE(tolerant->GetParsedForm()->m_SubShaders.size(), bad.size() / 12);
            // A stored subshader takes at least 12 bytes: the count of its passes, the count of
            // its tags and its LOD. The refused read is held to the same bound, since it leaves a
            // form behind as well.
            EXPECT_LE(read->GetParsedForm()->m_SubShaders.size(), bad.size() / 12);
        }
}

// Puts filled program tables into a stored shader in place of the empty ones and reads the result
// under several renderers. The read itself picks the platform entry, and the records are then
// fetched by index and compared with the ones put in.
TEST_F(SerializedShaderTest, AReadKeepsTheProgramsOfTheRenderersPlatformOnly)
{
    const StoredData stored = Store(*MakeTestShader());
    // The written tables are empty: five counts of 0 right after the parsed form.
    layout::Cursor cursor(stored.bytes.data(), stored.bytes.size());
    cursor.String();
    layout::ReadParsedForm(cursor);
    ASSERT_TRUE(cursor.Ok());
    const size_t tablesAt = cursor.Offset();
    // The splice below cuts out exactly these 20 bytes, so the test makes sure first that they are
    // the five empty tables and nothing else.
    ASSERT_EQ(std::vector<uint8_t>(stored.bytes.begin() + long(tablesAt), stored.bytes.begin() + long(tablesAt) + 20), std::vector<uint8_t>(20, 0));

    // Platform 9 (OpenGL ES 3) holds two records, platform 14 (Metal) one.
    const std::vector<uint8_t> gles0 = MakeTypicalGpuProgramRecord(2, 1, 1, {"FOG_LINEAR"});
    const std::vector<uint8_t> gles1 = MakeTypicalGpuProgramRecord(5, 2, 3, {});
    const std::vector<uint8_t> metal0 = MakeTypicalGpuProgramRecord(7, 0, 2, {});
    // Platforms and blobs belong together by position: entry 0 is platform 9 with two records,
    // entry 1 is platform 14 with one.
    const ShaderProgramBlobTables tables = CompressProgramBlobs({9, 14}, {MakeProgramBlob({gles0, gles1}), MakeProgramBlob({metal0})});
    const std::vector<uint8_t> storedTables = StoreProgramBlobTables(tables);
    // Everything up to the tables, then the filled tables, then the rest from behind the 20 bytes,
    // which begins with the dependencies.
    std::vector<uint8_t> bytes(stored.bytes.begin(), stored.bytes.begin() + long(tablesAt));
    bytes.insert(bytes.end(), storedTables.begin(), storedTables.end());
    bytes.insert(bytes.end(), stored.bytes.begin() + long(tablesAt) + 20, stored.bytes.end());

    struct Case
    {
        int renderer;
        std::vector<std::vector<uint8_t> > records;
    };
    // The null renderer is expected to get the records of entry 0 with nothing logged, unlike the
    // renderer at the end of the test, which gets the same entry together with a message.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, {gles0, gles1}},
        {kGfxRendererMetal, {metal0}},
        {kGfxRendererNull, {gles0, gles1}},
    };
    for (const Case& c : cases)
    {
        RecordingGfxDevice device;
        // The renderer has to be set before ReadBinary, because the platform is chosen during the
        // read and not when a record is asked for.
        device.SetRendererForTests(c.renderer);
        GfxDeviceScope scope(device);
        Shader* read = MakeEmptyShader();
        LogCapture log;
        ASSERT_TRUE(ReadBinary(*read, bytes)) << c.renderer;
        EXPECT_EQ(log.Text(), "") << c.renderer;
        for (uint32_t index = 0; index < c.records.size(); ++index)
        {
            const uint8_t* data = nullptr;
            uint32_t length = 0;
            ASSERT_TRUE(read->GetProgramBlobEntry(index, &data, &length)) << c.renderer;
            // The whole record is compared, which covers the offset and the length of the entry as
            // well as the decompression.
            EXPECT_EQ(std::vector<uint8_t>(data, data + length), c.records[index]);
            EXPECT_NE(ParseGpuProgramRecord(data, data + length, nullptr), nullptr);
        }
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        // The first index past the end, 2 for the OpenGL ES 3 records and 1 for the Metal one, has
        // to be refused. This also shows that the other platform's records were not added to the
        // blob.
        EXPECT_FALSE(read->GetProgramBlobEntry(uint32_t(c.records.size()), &data, &length));
        // The tables are not kept: the shader writes itself as it was written first.
        EXPECT_EQ(Store(*read).bytes, stored.bytes);
    }
    // Without a platform of its own a renderer takes entry 0 and says so.
    RecordingGfxDevice device;
    device.SetRendererForTests(kGfxRendererOpenGLES20);
    GfxDeviceScope scope(device);
    Shader* read = MakeEmptyShader();
    LogCapture log;
    // The read succeeds although platform 5 is in neither entry; the mismatch is reported in the
    // log alone.
    ASSERT_TRUE(ReadBinary(*read, bytes));
    EXPECT_EQ(log.Text(), "Desired shader compiler platform 5 is not available in shader blob\n");
    // The size is that of entry 0 after decompression, so it was taken whole and the Metal entry
    // left out.
    EXPECT_EQ(read->GetProgramBlob().size(), MakeProgramBlob({gles0, gles1}).size());
}
