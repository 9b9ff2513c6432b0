/*
 * Pins the byte layout of the value streams that a program's parameter set writes from property
 * sheets, and the support, creation and text helpers around it. A typical test adds parameters,
 * calls PrepareLayout, fills a material and perhaps a global sheet, has a writer append to a byte
 * array, and compares that with words built by Bytes. A stream holds the main values, a list per
 * constant buffer, textures, targets and samplers, in that order. The writers' index tables and
 * the default textures outlive a single write, so several tests repeat writes or restore what they
 * changed.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ProgramValueRecord.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Builds the bytes a stream should hold, word by word.
struct Bytes
{
    std::vector<uint8_t> data;
    // Appends the four bytes of the word in the machine's own byte order, the same order a memcpy
    // of a uint32_t gives, and returns the object so that a stream can be spelled as one chain.
    // The chain changes the object it is called on, so a test that reuses a prefix copies its data
    // first.
    Bytes& Word(uint32_t w)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&w);
        data.insert(data.end(), p, p + 4);
        return *this;
    }
    // Goes through the bit pattern, not a numeric conversion, so 1.0f is appended as 0x3F800000
    // and the later comparison is exact to the bit.
    Bytes& Floats(std::initializer_list<float> values)
    {
        for (float f : values)
        {
            uint32_t w;
            memcpy(&w, &f, 4);
            Word(w);
        }
        return *this;
    }
    // The count is in bytes, not words: Zeros(4) stands for one missing float and Zeros(32) for
    // two missing four-float vectors.
    Bytes& Zeros(size_t count)
    {
        data.insert(data.end(), count, 0);
        return *this;
    }
};

// Copies the stream into a standard vector so that EXPECT_EQ can compare it with Bytes::data and
// print both sides when they differ.
std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& stream)
{
    return std::vector<uint8_t>(stream.begin(), stream.end());
}

// Turns a text into the name object the sheets are keyed by. The parameter lists store the same
// index as nameID, which is why tests compare nameID with Name(...).index.
FastPropertyName Name(const char* text)
{
    return FastPropertyName(FastPropertyName::Make(text));
}
}

TEST(GpuProgramTypes, SupportAndCreationFollowTheDevicesRenderer)
{
    GraphicsCapsScope caps;
    caps.Caps().glslProgramTypeCount = 1;
    // Type 5 is the one entry in the caps list. On the GLES3x renderer the table below expects 0
    // for it and 1 for type 6, while on Metal type 5 gives 1, so the list counts for the GL
    // renderer alone of these two.
    caps.Caps().glslProgramTypes[0] = 5;
    RecordingGfxDevice device;
    // GetGpuProgramTypeSupport is given a type and no device, so the scope has to make this device
    // the current one before the loop asks. Without it the renderer set in the loop would not
    // reach the check.
    GfxDeviceScope scope(device);
    struct Case
    {
        int renderer;
        int type;
        // Not a yes or no flag to be read by its name: type 23 on Metal expects 0 here, and
        // creation further down returns a working program for that very pair.
        int support;
    };
    const Case cases[] = {
        {kGfxRendererNull, 13, 0}, {kGfxRendererNull, 23, 0}, {kGfxRendererOpenGLES3x, 5, 0}, {kGfxRendererOpenGLES3x, 6, 1},
        {kGfxRendererMetal, 5, 1},  {kGfxRendererMetal, 23, 0}, {kGfxRendererMetal, 24, 0},     {kGfxRendererOpenGLES3x, 23, 1},
        {kGfxRendererMetal, 13, 1}, {kGfxRendererMetal, 18, 1}, {kGfxRendererMetal, 25, 1},     {kGfxRendererMetal, 0, 0},
        {kGfxRendererMetal, 26, 0},
    };
    for (const Case& c : cases)
    {
        // The renderer is changed on the one device before each query, so the same type can give
        // different answers in neighbouring rows: type 23 gives 0 on Metal and 1 on GLES3x.
        device.SetRendererForTests(c.renderer);
        EXPECT_EQ(GetGpuProgramTypeSupport(c.type), c.support) << "renderer " << c.renderer << " type " << c.type;
    }

    device.SetRendererForTests(kGfxRendererMetal);
    GpuProgramCreateRecord record;
    record.vertexInputWord = 0x1234;
    // Sets one input and leaves the others at their starting value. The checks below read 7 back
    // from input 3 and -1 from input 4, which shows that the whole record is carried into the
    // program and that -1 marks an input not set.
    record.vertexInputs[3] = 7;
    GpuProgram* dummy = device.CreateGpuProgram(23, "", 0, record);
    ASSERT_NE(dummy, nullptr);
    EXPECT_NE(dynamic_cast<GpuProgramDummyMetal*>(dummy), nullptr);
    EXPECT_TRUE(dummy->IsSupported());
    EXPECT_EQ(dummy->m_VertexInputWord, 0x1234);
    EXPECT_EQ(dummy->m_VertexInputs[3], 7);
    EXPECT_EQ(dummy->m_VertexInputs[4], -1);
    device.DestroyGpuProgram(dummy);
    // Destroying a null program has to be accepted, because creation can return null and a caller
    // may pass that result straight on.
    device.DestroyGpuProgram(nullptr);

    // The capture starts after the dummy program was made. Its text accumulates, so the exact
    // comparison at the end also proves that types 9 and 18 returned null without a message and
    // that type 13 logged its line once.
    LogCapture log;
    EXPECT_EQ(device.CreateGpuProgram(9, "code", 4, record), nullptr);
    EXPECT_EQ(device.CreateGpuProgram(18, "code", 4, record), nullptr);
    EXPECT_EQ(log.Text(), "");
    // Type 13 is skipped by the support check, but given to creation it is unrecognised.
    EXPECT_EQ(device.CreateGpuProgram(13, "code", 4, record), nullptr);
    EXPECT_EQ(log.Text(), "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old Zelko version.\n");
}

TEST(GpuProgramParameters, LayoutSortsByShapeAndCountsTheGroups)
{
    // The parameters are added in the order scalar, float4, matrix, float3, and the layout must
    // bring them to scalar, float3, float4, matrix. The writers store a parameter's place in this
    // sorted list in each header, so a reader can tell an entry's element size from its place and
    // the three group counts.
    GpuProgramParameters params;
    params.AddValueParam("_A", 0, 0, 0, 1, 1, -1, -1, 0, nullptr);     // float
    params.AddVectorParam("_B", 16, 0, 0, 4, -1, -1, nullptr);          // float4
    params.AddMatrixParam("_C", 32, 0, 0, 4, 4, -1, -1, nullptr);       // float4x4
    params.AddVectorParam("_D", 96, 0, 0, 3, -1, -1, nullptr);          // float3
    ASSERT_TRUE(params.PrepareLayout());
    const std::vector<ValueParam>& values = params.GetValueParams();
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].nameID, Name("_A").index);
    EXPECT_EQ(values[1].nameID, Name("_D").index);
    EXPECT_EQ(values[2].nameID, Name("_B").index);
    EXPECT_EQ(values[3].nameID, Name("_C").index);
    EXPECT_EQ(params.GetScalarCount(), 1u);
    // The float3 counts as a vector and takes a full 16 bytes in the stream, like the float4. The
    // total below is therefore 8 + 20 + 20 + 68 for the entries, 4 for the terminator and 12 for
    // the fixed words, 132 bytes.
    EXPECT_EQ(params.GetVectorCount(), 2u);
    EXPECT_EQ(params.GetMatrixCount(), 1u);
    // Entries with their headers, the terminator, then the fixed 12.
    EXPECT_EQ(params.GetValuesSize(), (4 + 4) + (4 + 16) + (4 + 16) + (4 + 64) + 4 + 12);

    GpuProgramParameters arrays;
    // An array pays for one header and its declared elements: 4 elements of 16 bytes plus 4 make
    // the 68 bytes in the size below. The size comes from the declaration, before any sheet is
    // known, so it does not depend on how many elements a material later holds.
    arrays.AddVectorParam("_Arr", 0, 4, 0, 4, -1, -1, nullptr);
    arrays.AddTextureParam("_MainTex", 0, 0, false, 2, nullptr);
    arrays.AddSampler(3, 1);
    arrays.AddUAVParam("_Out", 0, nullptr);
    const int cb = arrays.AddConstantBuffer("ZelkoInstancing_Props", 64, 0, 1);
    arrays.AddVectorParam("_InCB", 0, 0, 0, 4, cb, -1, nullptr);
    ASSERT_TRUE(arrays.PrepareLayout());
    EXPECT_EQ(arrays.GetValuesSize(), (4 + (4 + 64)) + 4 + 16 + 8 + 20 + 12);

    GpuProgramParameters empty;
    ASSERT_TRUE(empty.PrepareLayout());
    // The smallest stream is four words: the main-list terminator, the texture count, the end mark
    // of the targets and the sampler count.
    EXPECT_EQ(empty.GetValuesSize(), 16);
}

TEST(GpuProgramParameters, BuiltinMatricesFillTheirSlotsAndUsedNamesSkipBuiltins)
{
    GpuProgramParameters params;
    // Collects the name IDs a set refers to. A null pointer in its place, as in most other tests
    // here, means that the caller does not want the names.
    GpuProgramParameters::UsedNames used;
    const int cb = params.AddConstantBuffer("UnityPerDraw", 128, 0, 0);
    // A built-in matrix inside a constant buffer is recorded in a slot and does not become a
    // member of that buffer, which is why the member list is expected to be empty below. The slot
    // keeps the index within the buffer and a key for the buffer itself.
    params.AddValueParam("zelko_ObjectToWorld", 0, 0, 0, 4, 4, cb, -1, 3, &used);
    params.AddMatrixParam("zelko_MatrixV", 64, 0, 0, 4, 4, -1, -1, &used);
    params.AddVectorParam("_Color", 0, 0, 0, 4, -1, -1, &used);
    EXPECT_EQ(params.GetBuiltinMatrixSlot(0).index, 0);
    EXPECT_EQ(params.GetBuiltinMatrixSlot(0).flag, 1);
    // The key packs the buffer's size into the upper 32 bits and its name ID into the lower 32.
    // The cast to uint32_t matters: a negative name ID would otherwise be sign-extended and
    // overwrite the size of 128.
    EXPECT_EQ(params.GetBuiltinMatrixSlot(0).bufferKey, (uint64_t(128) << 32) | uint32_t(params.GetConstantBuffers()[0].nameID));
    EXPECT_TRUE(params.GetConstantBuffers()[0].members.empty());
    EXPECT_EQ(params.GetBuiltinMatrixSlot(2).index, 64);
    // Outside a constant buffer the matrix fills its slot and also stays an ordinary value, so the
    // list holds zelko_MatrixV and _Color. PrepareLayout has not run, so they still stand in the
    // order in which they were added.
    ASSERT_EQ(params.GetValueParams().size(), 2u);
    EXPECT_EQ(params.GetValueParams()[0].nameID, int32_t(0x80000001u));
    // zelko_MatrixV is a built-in matrix name ID, so only the two ordinary names are used names.
    EXPECT_EQ(used, (GpuProgramParameters::UsedNames{Name("zelko_ObjectToWorld").index, Name("_Color").index}));
}

TEST(GpuProgramParameters, IndicesOutsideTheSetsListsDropTheParameter)
{
    GpuProgramParameters params;
    const int cb = params.AddConstantBuffer("CB", 64, 0, 0);
    // The one buffer of this set has index 0 and gets one struct, also index 0. The capture starts
    // after this valid set-up, so the text compared below belongs to the three bad additions
    // alone.
    const int structs = params.AddStruct(cb, "lights", 0, 32, 4);
    LogCapture log;
    params.AddVectorParam("_X", 0, 0, 0, 4, 3, -1, nullptr);
    params.AddVectorParam("_Y", 0, 0, 0, 4, cb, 2, nullptr);
    // Struct 0 does exist, but in constant buffer 0. With a buffer index of -1 there is no buffer
    // to look it up in, so the parameter is dropped rather than put in the main list.
    params.AddVectorParam("_Z", 0, 0, 0, 4, -1, 0, nullptr);
    EXPECT_EQ(log.Text(), "Shader parameter '_X' names constant buffer 3 of 1; the parameter is dropped\n"
                          "Shader parameter '_Y' names struct 2, which its constant buffer does not have; the parameter is dropped\n"
                          "Shader parameter '_Z' names struct 0, which its constant buffer does not have; the parameter is dropped\n");
    // With a valid buffer and struct the parameter goes to the struct's own members. The main list
    // and the buffer's direct member list stay empty, which also shows that none of the three
    // refused parameters was stored on the way to its message.
    params.AddVectorParam("color", 16, 0, 0, 4, cb, structs, nullptr);
    EXPECT_TRUE(params.GetValueParams().empty());
    EXPECT_TRUE(params.GetConstantBuffers()[0].members.empty());
    EXPECT_EQ(params.GetConstantBuffers()[0].structs[0].members.size(), 1u);
}

TEST(GpuProgramParameters, AListTooLongForTheStreamPositionsIsRefused)
{
    GpuProgramParameters params;
    // 65535 entries are one more than the limit. An entry's place travels in the low 16 bits of
    // its header, where 0xFFFF is already taken as the list terminator. Reusing one name makes no
    // difference, since each addition is an entry of its own.
    for (int i = 0; i < 65535; ++i)
        params.AddValueParam("_Many", i, 0, 0, 1, 1, -1, -1, 0, nullptr);
    LogCapture log;
    EXPECT_FALSE(params.PrepareLayout());
    EXPECT_EQ(log.Text(), "GpuProgramParameters: a value list holds more than 65534 entries, which its value stream cannot address\n");
}

TEST(GpuProgramText, ArrayNamesStageSourcesAndStructMembers)
{
    bool isArrayName = false;
    // A parameter counts as an array either because its name ends in [0] or because its declared
    // size says so. The out flag reports the first reason only: it is true for _Arr[0] with size 0
    // and must be reset to false for plain _Arr with size 3.
    EXPECT_TRUE(IsArrayParameterName("_Arr[0]", 7, 0, isArrayName));
    EXPECT_TRUE(isArrayName);
    EXPECT_TRUE(IsArrayParameterName("_Arr", 4, 3, isArrayName));
    EXPECT_FALSE(isArrayName);
    // Two near misses. A bare [0] has no name in front of the bracket, and _A[1] has an index
    // other than 0. With a size of 1 neither is taken as an array.
    EXPECT_FALSE(IsArrayParameterName("[0]", 3, 1, isArrayName));
    EXPECT_FALSE(IsArrayParameterName("_A[1]", 5, 1, isArrayName));

    // The source holds two VERTEX blocks, a nested #if inside the first, and a block whose word
    // merely starts with VERTEX. The extraction has to join the two blocks, count nesting so that
    // the inner #endif does not close the outer block, and compare the whole word so that
    // VERTEXLIKE stays in the rest.
    const core::string source("common\n#ifdef VERTEX\nv1\n#if A\nnested\n#endif\nv2\n#endif\nmiddle\n#ifdef VERTEXLIKE\nno\n#endif\n"
                              "#ifdef FRAGMENT\nf\n#endif\n#ifdef VERTEX\nv3\n#endif\ntail");
    core::string rest;
    // The extracted text begins right after the word VERTEX, so each block keeps the newline that
    // ended its directive line. That gives the empty line between v2 and v3, while the rest loses
    // the newline after each closing #endif and has no gap there.
    EXPECT_EQ(std::string(ExtractStageSource("VERTEX", source, &rest).c_str()), "\nv1\n#if A\nnested\n#endif\nv2\n\nv3\n");
    EXPECT_EQ(std::string(rest.c_str()), "common\nmiddle\n#ifdef VERTEXLIKE\nno\n#endif\n#ifdef FRAGMENT\nf\n#endif\ntail");
    // A stage that does not occur gives an empty text and leaves the rest equal to the source. The
    // rest still held the result of the previous call, so it must be written in this case too.
    EXPECT_EQ(std::string(ExtractStageSource("GEOMETRY", source, &rest).c_str()), "");
    EXPECT_EQ(std::string(rest.c_str()), std::string(source.c_str()));
    // An opening without its #endif stops the scan.
    EXPECT_EQ(std::string(ExtractStageSource("VERTEX", core::string("a\n#ifdef VERTEX\nb\n#if X\n#endif\n"), &rest).c_str()), "");

    struct Case
    {
        const char* name;
        // True means that the name has the form of a struct member, not that it could be split.
        // Both malformed names return true with an error text, empty names and index -1, so a
        // caller has to look at the error as well. Only a name without a dot, such as plain,
        // returns false.
        bool result;
        const char* structName;
        const char* member;
        int index;
        const char* error;
    };
    const Case cases[] = {
        {"lights[2].color", true, "lights", "color", 2, ""},
        {"lightsArray.color", true, "lightsArray", "color", 0, ""},
        {"lights[x].color", true, "", "", -1, "array index of struct parameter 'lights[x].color' cannot be recognized"},
        {"a[0].b[1].c", true, "", "", -1, "struct parameter 'a[0].b[1].c' has nested arrays"},
        {"plain", false, "", "", -1, ""},
    };
    for (const Case& c : cases)
    {
        core::string structName, member, error;
        // Starts at -1, the value the table expects whenever the name was not split, so neither a
        // refused nor a plain name may leave another index behind.
        int index = -1;
        EXPECT_EQ(SplitStructMemberName(core::string(c.name), structName, member, index, error), c.result) << c.name;
        EXPECT_EQ(std::string(structName.c_str()), c.structName) << c.name;
        EXPECT_EQ(std::string(member.c_str()), c.member) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_EQ(std::string(error.c_str()), c.error) << c.name;
    }
}

TEST(ShaderValueStreams, TheEmptySetWritesSixteenBytes)
{
    GpuProgramParameters params;
    ASSERT_TRUE(params.PrepareLayout());
    ShaderPropertySheet sheet;
    // The four words are the end of the main list, the texture count, the end of the targets and
    // the sampler count. Both writers have to produce the same words for a set without parameters.
    const std::vector<uint8_t> expected = Bytes().Word(0xFFFF).Word(0).Word(0xFFFFFFFFu).Word(0).data;
    dynamic_array<uint8_t> filled(kMemTempAlloc);
    params.FillValues(sheet, filled);
    EXPECT_EQ(ToVector(filled), expected);
    dynamic_array<uint8_t> written(kMemTempAlloc);
    // The texture count is written even when there are none.
    written.push_back(0xAB);
    // The writer appends after what the array already holds and must not assume that its end is
    // aligned: the words start at offset 1 here. The comparison skips that first byte.
    params.WriteShaderState(&sheet, nullptr, written, 0, nullptr, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 1, written.end()), expected);
}

TEST(ShaderValueStreams, ShortArraysAndMissingValuesByteForByte)
{
    GpuProgramParameters params;
    // The scalar is laid out first, so _Missing is at place 0 and _Lights at place 1. These
    // numbers are the low halves of the headers below.
    params.AddValueParam("_Missing", 0, 0, 0, 1, 1, -1, -1, 0, nullptr);
    params.AddVectorParam("_Lights", 16, 4, 0, 4, -1, -1, nullptr);
    ASSERT_TRUE(params.PrepareLayout());
    ShaderPropertySheet material;
    const float lights[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two vectors are stored for an array declared with four. FillValues writes the two that exist
    // with a count of 2, while WriteShaderState writes the declared count of 4 and fills the other
    // two with 32 zero bytes.
    material.SetArray(Name("_Lights"), kShaderPropVector, lights, 2);

    dynamic_array<uint8_t> filled(kMemTempAlloc);
    params.FillValues(material, filled);
    // _Missing leaves no trace in a fill: the first header already names place 1, and a reader can
    // tell from the place that place 0 was skipped.
    EXPECT_EQ(ToVector(filled),
              Bytes().Word((2u << 16) | 1).Floats({1, 2, 3, 4, 5, 6, 7, 8}).Word(0xFFFF).Word(0).Word(0xFFFFFFFFu).Word(0).data);

    dynamic_array<uint8_t> written(kMemTempAlloc);
    ShaderPatchList patches;
    // Starts as true so that the check at the end proves that the writer clears it. A set without
    // textures cannot have used a default texture.
    bool usedDefault = true;
    params.WriteShaderState(&material, nullptr, written, 100, &patches, &usedDefault);
    EXPECT_EQ(ToVector(written), Bytes()
                                     .Word((1u << 16) | 0)
                                     .Zeros(4)
                                     .Word((4u << 16) | 1)
                                     .Floats({1, 2, 3, 4, 5, 6, 7, 8})
                                     .Zeros(32)
                                     .Word(0xFFFF)
                                     .Word(0)
                                     .Word(0xFFFFFFFFu)
                                     .Word(0)
                                     .data);
    ASSERT_EQ(patches.lists[ShaderPatchList::kScalars].size(), 1u);
    const ShaderPatchRecord& missing = patches.lists[ShaderPatchList::kScalars][0];
    // The write was given 100 as its base offset, and the value starts after the 4-byte header of
    // the first entry, so the patch points at 104. It points at the value itself, not at the
    // header.
    EXPECT_EQ(missing.offset, 104u);
    EXPECT_EQ(missing.nameID, Name("_Missing").index);
    // No built-in stands behind the name, which is what -1 says. The record exists all the same,
    // so that a value set later can be put in the place of the zeros.
    EXPECT_EQ(missing.sourceIndex, -1);
    EXPECT_EQ(missing.available, 1);
    EXPECT_EQ(missing.written, 1);
    EXPECT_EQ(patches.counters[ShaderPatchList::kScalars], 1u);
    // _Lights came from the material, and a value the material gives needs no patch.
    EXPECT_TRUE(patches.lists[ShaderPatchList::kVectors].empty());
    EXPECT_FALSE(usedDefault);
}

TEST(ShaderValueStreams, InstancingBuffersTexturesTargetsAndBuiltinValues)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    // 67 is the place of zelko_SHAr in the device's vector table. The patch checked below carries
    // the same number as its source index.
    device.GetBuiltinParamValues().vectors[67] = Vector4f(9, 8, 7, 6);

    GpuProgramParameters params;
    params.AddVectorParam("zelko_SHAr", 0, 0, 0, 4, -1, -1, nullptr);
    const int cb = params.AddConstantBuffer("ZelkoInstancing_Props", 16, 0, 1);
    params.AddVectorParam("_Tint", 0, 0, 0, 4, cb, -1, nullptr);
    params.AddTextureParam("_MainTex", 3, 5, false, 2, nullptr);
    params.AddTextureParam("_Cube", 4, 6, false, 4, nullptr);
    params.AddUAVParam("_Out", 2, nullptr);
    params.AddSampler(0x77, 2);
    ASSERT_TRUE(params.PrepareLayout());

    ShaderPropertySheet material;
    material.SetVector(Name("_Tint"), Vector4f(1, 1, 0, 1), 0);
    material.SetTextureWithID(Name("_MainTex"), 41, 2, 0);
    material.SetTextureWithID(Name("_Cube"), 42, 2, 0);  // wrong dimension: not used by FillValues
    ShaderPropertySheet global;
    // The material's _Cube has dimension 2 where the sampler asks for 4, so the texture in the
    // global sheet, which has the right dimension, must win in the full write. Texture 42 may
    // appear in neither stream.
    global.SetTextureWithID(Name("_Cube"), 43, 4, 0);
    global.SetBuffer(Name("_Out"), 0x5151, 0);

    dynamic_array<uint8_t> filled(kMemTempAlloc);
    params.FillValues(material, filled);
    // A fill reads the one sheet it is given. The built-in, the cube texture and the target are
    // not in it in usable form and are left out, and the sampler count is 0 although the set has a
    // sampler.
    EXPECT_EQ(ToVector(filled), Bytes()
                                    .Word(0xFFFF)                     // zelko_SHAr is not in the sheet
                                    .Word((1u << 16) | 0)
                                    .Floats({1, 1, 0, 1})
                                    .Word(0xFFFF)                     // the instancing buffer is filled
                                    .Word(1)
                                    .Word(3).Word(5).Word(0).Word(41)
                                    .Word(0xFFFFFFFFu)
                                    .Word(0)
                                    .data);

    dynamic_array<uint8_t> written(kMemTempAlloc);
    ShaderPatchList patches;
    bool usedDefault = false;
    params.WriteShaderState(&material, &global, written, 0, &patches, &usedDefault);
    // The full write falls back from the material to the global sheet and the device. Samplers are
    // written with the second argument of AddSampler first, so AddSampler(0x77, 2) becomes 2,
    // 0x77. The target pair starts with 0 and not with the 2 that _Out was declared with.
    EXPECT_EQ(ToVector(written), Bytes()
                                     .Word((1u << 16) | 0)
                                     .Floats({9, 8, 7, 6})            // from the device's built-in values
                                     .Word(0xFFFF)
                                     .Word(0xFFFF)                    // the instancing buffer is left to its own path
                                     .Word(2)
                                     .Word(3).Word(5).Word(0).Word(41)
                                     .Word(4).Word(6).Word(0).Word(43)
                                     .Word(0).Word(0x5151)
                                     .Word(0xFFFFFFFFu)
                                     .Word(1)
                                     .Word(2).Word(0x77)
                                     .data);
    ASSERT_EQ(patches.lists[ShaderPatchList::kVectors].size(), 1u);
    EXPECT_EQ(patches.lists[ShaderPatchList::kVectors][0].sourceIndex, 67);
    // Texture 41 is the material's and gets no patch. Texture 43 came from the global sheet, which
    // can change without the material, so its record names _Cube.
    ASSERT_EQ(patches.lists[ShaderPatchList::kTextures].size(), 1u);
    EXPECT_EQ(patches.lists[ShaderPatchList::kTextures][0].nameID, Name("_Cube").index);
    EXPECT_EQ(patches.lists[ShaderPatchList::kTargets].size(), 1u);
    EXPECT_FALSE(usedDefault);

    // The device's SetTextures receives the texture section as it stands.
    const uint8_t* textures = written.data() + 4 + 16 + 4 + 4;
    const uint8_t* after = ApplyTextureBindings(textures, device, kShaderFragment);
    // The returned pointer stands just past the section, after the count and two records of 16
    // bytes. A caller needs it to find the next section, because the stream holds no offsets.
    EXPECT_EQ(after, textures + 4 + 32);
    EXPECT_EQ(device.FindCalls("SetTextures").at(0).args, "2, 2, 3, 5, 0, 41, 4, 6, 0, 43");
    // Between the textures and the samplers lie one target pair of 8 bytes and the 4-byte end
    // mark. The samplers close the stream, so applying them must end exactly at its size.
    const uint8_t* samplers = after + 8 + 4;
    EXPECT_EQ(ApplySamplerBindings(samplers, device, kShaderFragment), written.data() + written.size());
}

// A built-in value is found with the plan but read on every write: from the device current at
// the write (another device, a changed value), and as zeros with no device at all.
TEST(ShaderValueStreams, BuiltinValuesAreReadFromTheDeviceOfEachWrite)
{
    GraphicsCapsScope caps;
    GpuProgramParameters params;
    params.AddVectorParam("zelko_SHAr", 0, 0, 0, 4, -1, -1, nullptr);
    ASSERT_TRUE(params.PrepareLayout());
    ShaderPropertySheet material;
    RecordingGfxDevice first, second;
    first.GetBuiltinParamValues().vectors[67] = Vector4f(9, 8, 7, 6);
    second.GetBuiltinParamValues().vectors[67] = Vector4f(1, 2, 3, 4);
    // Builds the whole expected stream around the one value that differs between the cases:
    // header, four floats and the four closing words.
    auto written = [&](std::initializer_list<float> value) {
        return Bytes().Word((1u << 16) | 0).Floats(value).Word(0xFFFF).Word(0).Word(0xFFFFFFFFu).Word(0).data;
    };
    struct Case
    {
        const char* what;
        RecordingGfxDevice* device;
        // Put into the device's table just before the write. The second case changes the table of
        // a device that was already written from, so a writer that kept the value instead of its
        // place would still give 9, 8, 7, 6.
        Vector4f before;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"the first device", &first, Vector4f(9, 8, 7, 6), written({9, 8, 7, 6})},
        {"its value changed", &first, Vector4f(5, 5, 5, 5), written({5, 5, 5, 5})},
        {"another device", &second, Vector4f(1, 2, 3, 4), written({1, 2, 3, 4})},
        {"no device", nullptr, Vector4f(), written({0, 0, 0, 0})},
    };
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The writers append, so the reused array has to be emptied or the previous case's bytes
        // would stand in front.
        stream.resize_uninitialized(0);
        ShaderPatchList patches;
        if (c.device != nullptr)
        {
            c.device->GetBuiltinParamValues().vectors[67] = c.before;
            // Lives only inside this block, so the device is current for this one write and the
            // last case, in the other branch, runs without one.
            GfxDeviceScope scope(*c.device);
            params.WriteShaderState(&material, nullptr, stream, 0, &patches, nullptr);
        }
        else
            params.WriteShaderState(&material, nullptr, stream, 0, &patches, nullptr);
        EXPECT_EQ(ToVector(stream), c.expected);
        // The value is not the material's, so its patch names where it came from.
        ASSERT_EQ(patches.lists[ShaderPatchList::kVectors].size(), 1u);
        // Without a device there is no built-in table to point at, so the record falls back to -1,
        // as for a name that nothing provides.
        EXPECT_EQ(patches.lists[ShaderPatchList::kVectors][0].sourceIndex, c.device != nullptr ? 67 : -1);
    }
}

TEST(ShaderValueStreams, MultisampleMismatchesAreReportedAndBindTheDefaultTextureWithTheTexturesOwnState)
{
    GpuProgramParameters params;
    params.AddTextureParam("_MS", 0, 0, true, 2, nullptr);
    params.AddTextureParam("_Plain", 1, 1, false, 2, nullptr);
    ASSERT_TRUE(params.PrepareLayout());
    ShaderPropertySheet sheet;
    sheet.SetTextureWithID(Name("_MS"), 50, 2, 0);
    // The fourth field marks the texture as multisampled, while the _Plain sampler is not.
    // SetTextureWithID above gives a texture that is not multisampled to the multisampled _MS
    // sampler, so both directions of the mismatch are covered in one fill.
    const TextureBindingDescription multisampled{51, kTexBind2D, 0, 1, Vector4f(1, 1, 1, 1), Vector4f(1, 1, 0, 0)};
    sheet.SetTextureFromDescription(TexturePropertyName(Name("_Plain")), &multisampled);
    // The 2D default stands in for both textures.
    const uint32_t savedDefault = BuiltinTextures::DefaultTextureIDForDimension(kTexBind2D);
    BuiltinTextures::SetDefaultTextureIDForDimension(kTexBind2D, 77);
    LogCapture log;
    dynamic_array<uint8_t> filled(kMemTempAlloc);
    params.FillValues(sheet, filled);
    // The default textures are process-wide, so the old one is put back right after the fill and
    // before the checks. Later tests would otherwise draw their defaults from texture 77.
    BuiltinTextures::SetDefaultTextureIDForDimension(kTexBind2D, savedDefault);
    EXPECT_EQ(log.Text(), "A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid undefined behavior. Please enable the bindMS flag on the texture.\n"
                          "A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined behavior. Please use Texture2DMS in the shader.\n");
    // Skips the main terminator and compares the count and two records, 36 bytes. The third word
    // of a record follows the texture that was refused and not the sampler: 0 for _MS, whose
    // sampler is multisampled, and 1 for _Plain, whose sampler is not.
    EXPECT_EQ(std::vector<uint8_t>(filled.begin() + 4, filled.begin() + 40),
              Bytes().Word(2).Word(0).Word(0).Word(0).Word(77).Word(1).Word(1).Word(1).Word(77).data);
}

// The writers remember where each name sits in a sheet; a sheet that gains names (moving the
// later ranges), a copied sheet and a set changed after its layout must all read afresh.
TEST(ShaderValueStreams, RepeatedWritesFollowSheetsThatGainNamesAndSetsChangedAfterLayout)
{
    GpuProgramParameters params;
    params.AddVectorParam("_CacheColor", 0, 0, 0, 4, -1, -1, nullptr);
    params.AddTextureParam("_CacheTex", 3, 5, false, 2, nullptr);
    ASSERT_TRUE(params.PrepareLayout());
    ShaderPropertySheet material;
    material.SetTextureWithID(Name("_CacheTex"), 77, 2, 0);
    ShaderPropertySheet global;
    // Everything from the texture count to the end mark of the targets, which stays the same
    // through the fills that follow. The sampler count is left out and added in the comparisons.
    const Bytes tail = Bytes().Word(1).Word(3).Word(5).Word(0).Word(77).Word(0xFFFFFFFFu);

    dynamic_array<uint8_t> filled(kMemTempAlloc);
    // The first pass makes the writers look up the sheet's names and the second can use what they
    // remembered. Both must give the same bytes, with _CacheColor still missing.
    for (int pass = 0; pass < 2; ++pass)
    {
        filled.resize_uninitialized(0);
        params.FillValues(material, filled);
        Bytes expected = Bytes().Word(0xFFFF);
        expected.data.insert(expected.data.end(), tail.data.begin(), tail.data.end());
        EXPECT_EQ(ToVector(filled), expected.Word(0).data);
    }
    // A new vector moves the texture one index up.
    material.SetVector(Name("_Unused"), Vector4f(9, 9, 9, 9), 0);
    material.SetVector(Name("_CacheColor"), Vector4f(1, 2, 3, 4), 0);
    // The copy has the same layout as the material but its own storage. It must give the same
    // stream whether or not the indices remembered for the material are used for it.
    const ShaderPropertySheet copy(kMemShader, material);
    for (const ShaderPropertySheet* sheet : {static_cast<const ShaderPropertySheet*>(&material), &copy})
    {
        filled.resize_uninitialized(0);
        params.FillValues(*sheet, filled);
        Bytes expected = Bytes().Word((1u << 16) | 0).Floats({1, 2, 3, 4}).Word(0xFFFF);
        expected.data.insert(expected.data.end(), tail.data.begin(), tail.data.end());
        EXPECT_EQ(ToVector(filled), expected.Word(0).data);
    }

    // The global sheet answers what the material lacks, also once the global sheet changes.
    dynamic_array<uint8_t> written(kMemTempAlloc);
    ShaderPropertySheet bare;
    // The global sheet is still empty in this first write, so the writer may remember that it
    // lacks _CacheColor. The value added next has to be found in spite of that.
    params.WriteShaderState(&bare, &global, written, 0, nullptr, nullptr);
    global.SetVector(Name("_CacheColor"), Vector4f(5, 6, 7, 8), 0);
    written.resize_uninitialized(0);
    params.WriteShaderState(&bare, &global, written, 0, nullptr, nullptr);
    ASSERT_GE(written.size(), 20u);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 20), Bytes().Word((1u << 16) | 0).Floats({5, 6, 7, 8}).data);
    // The same material with another global sheet, with none between, and the first one again.
    ShaderPropertySheet otherGlobal;
    otherGlobal.SetVector(Name("_CacheColor"), Vector4f(4, 3, 2, 1), 0);
    const ShaderPropertySheet* globals[] = {&otherGlobal, &global};
    const std::vector<uint8_t> answers[] = {Bytes().Word((1u << 16) | 0).Floats({4, 3, 2, 1}).data,
                                            Bytes().Word((1u << 16) | 0).Floats({5, 6, 7, 8}).data};
    for (int i = 0; i < 2; ++i)
    {
        written.resize_uninitialized(0);
        // A write without a global sheet goes between the two, so that an index remembered for one
        // global sheet cannot be carried over to the next one unnoticed.
        params.WriteShaderState(&bare, nullptr, written, 0, nullptr, nullptr);
        written.resize_uninitialized(0);
        params.WriteShaderState(&bare, globals[i], written, 0, nullptr, nullptr);
        ASSERT_GE(written.size(), 20u);
        EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 20), answers[i]);
    }

    // A parameter added after the layout is written too, though the lists are not laid out again.
    params.AddUAVParam("_CacheTarget", 0, nullptr);
    material.SetBuffer(Name("_CacheTarget"), 31, 0);
    filled.resize_uninitialized(0);
    params.FillValues(material, filled);
    // The late target adds its pair 0, 31 in front of the end mark, and the values and textures
    // before it keep their places.
    Bytes expected = Bytes().Word((1u << 16) | 0).Floats({1, 2, 3, 4}).Word(0xFFFF).Word(1).Word(3).Word(5).Word(0).Word(77);
    EXPECT_EQ(ToVector(filled), expected.Word(0).Word(31).Word(0xFFFFFFFFu).Word(0).data);
}

// A per-draw sheet's fill list read in place must follow its own layout however the writers' index
// table was rebuilt in between: here by fills of many sheets that hold the same names at swapped
// offsets, then by looking the first sheet (and a copy, which shares its layout) up again.
TEST(ShaderValueStreams, AMainFillReadsItsSheetsOwnOffsetsAfterTheIndexTableWasRebuilt)
{
    GpuProgramParameters params;
    params.AddVectorParam("_FillFirst", 0, 0, 0, 4, -1, -1, nullptr);
    params.AddVectorParam("_FillSecond", 16, 0, 0, 4, -1, -1, nullptr);
    ASSERT_TRUE(params.PrepareLayout());
    // Makes a sheet with both names, added in normal or reversed order. The value goes with the
    // name and not with the order, so _FillFirst is the first argument either way. A reader that
    // used the other layout's offsets would therefore see the two numbers exchanged.
    auto sheetOf = [](bool swapped, float first, float second) {
        auto sheet = std::make_unique<ShaderPropertySheet>();
        const char* names[2] = {"_FillFirst", "_FillSecond"};
        const float values[2] = {first, second};
        for (int i = 0; i < 2; ++i)
        {
            const int at = swapped ? 1 - i : i;
            sheet->SetVector(Name(names[at]), Vector4f(values[at], values[at], values[at], values[at]), 0);
        }
        return sheet;
    };
    // Each parameter's first float as the list reads it, by the parameter's place in the main list.
    auto readThrough = [&](const ShaderPropertySheet& sheet) {
        // The pointer leads to a list that belongs to the writers' table, which later fills may
        // rebuild. The values are therefore copied out here and the pointer is not kept.
        const SheetFillValue* values = nullptr;
        size_t count = 0;
        std::vector<float> read(2, 0.0f);
        EXPECT_TRUE(params.FindMainFill(sheet, values, count));
        EXPECT_EQ(count, 2u);
        for (size_t i = 0; i < count; ++i)
        {
            // The header is the one a stream entry starts with: the parameter's place in the lower
            // half and the element count, 1 for a single vector, in the upper half. The from field
            // is a byte offset into the sheet's value data.
            const size_t place = values[i].header & 0xFFFF;
            EXPECT_EQ(values[i].header >> 16, 1u);
            if (place < read.size())
                memcpy(&read[place], sheet.GetValueData() + values[i].from, 4);
        }
        return read;
    };
    const std::vector<float> expected = {1.0f, 2.0f};
    ASSERT_EQ(readThrough(*sheetOf(true, 1.0f, 2.0f)), expected);
    // Enough fresh layouts that every entry of the table is taken over (the first way of each set
    // once, the second way again and again).
    dynamic_array<uint8_t> filled(kMemTempAlloc);
    // Makes a new sheet for each of the 400 fills, so each brings a layout the table has not seen,
    // with the offsets reversed against those of the sheet that is checked.
    auto fillMany = [&] {
        for (int i = 0; i < 400; ++i)
        {
            filled.resize_uninitialized(0);
            params.FillValues(*sheetOf(true, 1.0f, 2.0f), filled);
        }
    };
    fillMany();
    const auto first = sheetOf(false, 1.0f, 2.0f);
    const ShaderPropertySheet copy(kMemShader, *first);
    for (const ShaderPropertySheet* again : {static_cast<const ShaderPropertySheet*>(first.get()), &copy})
    {
        // Puts the sheet's own entry into the table. The fills after it push the entry out, and
        // the second reading has to build it again, once through the sheet itself and once through
        // its copy.
        ASSERT_EQ(readThrough(*first), expected);
        fillMany();
        EXPECT_EQ(readThrough(*again), expected);
    }
}

// A state write must read each material at its own offsets whichever write came before it: the
// same layout again, another layout of the same names, the same material beside another global
// sheet, and after writes of many fresh layouts have taken over every entry of the index table.
TEST(ShaderValueStreams, AStateWriteFollowsItsMaterialsOwnLayoutWhateverWasWrittenBefore)
{
    GpuProgramParameters params;
    params.AddVectorParam("_WriteFirst", 0, 0, 0, 4, -1, -1, nullptr);
    params.AddVectorParam("_WriteSecond", 16, 0, 0, 4, -1, -1, nullptr);
    params.AddTextureParam("_WriteTex", 1, 2, false, 2, nullptr);
    ASSERT_TRUE(params.PrepareLayout());
    // The same three names are added in one order or in the reverse, so the two kinds of sheet
    // hold them at different offsets. The vectors get first and first + 1, and texture is the id
    // that the stream must show.
    auto sheetOf = [](bool swapped, float first, uint32_t texture) {
        auto sheet = std::make_unique<ShaderPropertySheet>();
        if (swapped)
            sheet->SetTextureWithID(Name("_WriteTex"), texture, 2, 0);
        const char* names[2] = {"_WriteFirst", "_WriteSecond"};
        for (int i = 0; i < 2; ++i)
        {
            const int at = swapped ? 1 - i : i;
            const float value = first + float(at);
            sheet->SetVector(Name(names[at]), Vector4f(value, value, value, value), 0);
        }
        if (!swapped)
            sheet->SetTextureWithID(Name("_WriteTex"), texture, 2, 0);
        return sheet;
    };
    // Takes no notice of the order in the sheet: the stream follows the parameters, so a normal
    // and a reversed sheet with the same values must give the same bytes.
    auto expected = [](float first, uint32_t texture) {
        return Bytes()
            .Word((1u << 16) | 0)
            .Floats({first, first, first, first})
            .Word((1u << 16) | 1)
            .Floats({first + 1, first + 1, first + 1, first + 1})
            .Word(0xFFFF)
            .Word(1)
            .Word(1)
            .Word(2)
            .Word(0)
            .Word(texture)
            .Word(0xFFFFFFFFu)
            .Word(0)
            .data;
    };
    const auto plain = sheetOf(false, 1.0f, 41);
    const auto swapped = sheetOf(true, 5.0f, 42);
    ShaderPropertySheet global;
    // The material also has _WriteFirst and comes before the global sheet, so this -1 must never
    // reach the stream. If it did, the writer would have taken the value from the wrong sheet.
    global.SetVector(Name("_WriteFirst"), Vector4f(-1, -1, -1, -1), 0);
    dynamic_array<uint8_t> written(kMemTempAlloc);
    auto write = [&](const ShaderPropertySheet& material, const ShaderPropertySheet* globalSheet) {
        written.resize_uninitialized(0);
        params.WriteShaderState(&material, globalSheet, written, 0, nullptr, nullptr);
        return ToVector(written);
    };
    // Alternates both orders over 200 fresh sheets and checks each stream as well, so a wrong
    // index shows up in the write where it happens and not only in the step that follows.
    auto writeMany = [&] {
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(write(*sheetOf(i % 2 == 0, float(i), 7), &global), expected(float(i), 7));
    };
    struct Step
    {
        const ShaderPropertySheet* material;
        const ShaderPropertySheet* global;
        float first;
        uint32_t texture;
        // Runs the 200 other writes before this step, so that whatever was remembered for its
        // material has been replaced when the step's own write begins.
        bool evictFirst;
    };
    // The order of the rows is the test: the same sheet twice, the other order, the first sheet
    // without and again with the global one, and then both kinds after their entries were pushed
    // out.
    const Step steps[] = {
        {plain.get(), &global, 1.0f, 41, false},  {plain.get(), &global, 1.0f, 41, false}, {swapped.get(), &global, 5.0f, 42, false},
        {plain.get(), nullptr, 1.0f, 41, false},  {plain.get(), &global, 1.0f, 41, false}, {swapped.get(), nullptr, 5.0f, 42, false},
        {plain.get(), &global, 1.0f, 41, true},   {plain.get(), &global, 1.0f, 41, false}, {swapped.get(), &global, 5.0f, 42, true},
    };
    for (const Step& step : steps)
    {
        if (step.evictFirst)
            writeMany();
        EXPECT_EQ(write(*step.material, step.global), expected(step.first, step.texture));
    }
}

// Every empty sheet shares one layout stamp, so the writers' index tables keep one entry for all
// of them; a sheet that leaves the empty layout, by an addition or by reading a flat copy, must
// not be written with the empty layout's indices.
TEST(ShaderValueStreams, EmptySheetsShareTheirIndicesAndASheetLeavingTheEmptyLayoutIsFoundAgain)
{
    GpuProgramParameters params;
    params.AddVectorParam("_EmptyColor", 0, 0, 0, 4, -1, -1, nullptr);
    ASSERT_TRUE(params.PrepareLayout());
    ShaderPropertySheet source;
    source.SetVector(Name("_EmptyColor"), Vector4f(1, 2, 3, 4), 0);
    // The flat form is kept in whole words so that it is aligned, and its byte size is rounded up:
    // 41 bytes would take 11 words. The size given when reading it back can therefore be up to 3
    // bytes above the serialized one.
    std::vector<uint32_t> flat((source.GetSerializedSize() + 3) / 4);
    source.SerializeTo(flat.data());
    const std::vector<uint8_t> empty = Bytes().Word(0xFFFF).Word(0).Word(0xFFFFFFFFu).Word(0).data;
    const std::vector<uint8_t> filledColor =
        Bytes().Word((1u << 16) | 0).Floats({1, 2, 3, 4}).Word(0xFFFF).Word(0).Word(0xFFFFFFFFu).Word(0).data;

    struct Case
    {
        const char* what;
        // One way for an empty sheet to get the content of source. It is a plain function pointer,
        // so the lambdas capture nothing and are handed the flat copy as an argument.
        void (*leave)(ShaderPropertySheet& sheet, const std::vector<uint32_t>& flat);
    };
    const Case cases[] = {
        {"a property added",
         [](ShaderPropertySheet& sheet, const std::vector<uint32_t>&) { sheet.SetVector(Name("_EmptyColor"), Vector4f(1, 2, 3, 4), 0); }},
        {"a flat copy read",
         [](ShaderPropertySheet& sheet, const std::vector<uint32_t>& bytes) {
             // A failed ASSERT returns from this lambda and not from the test. The checks after
             // the call still run, and report the missing colour as well.
             ASSERT_TRUE(sheet.InitFromSerialized(bytes.data(), bytes.size() * 4));
         }},
        {"a copy taken",
         [](ShaderPropertySheet& sheet, const std::vector<uint32_t>& bytes) {
             ShaderPropertySheet read;
             ASSERT_TRUE(read.InitFromSerialized(bytes.data(), bytes.size() * 4));
             sheet.CopyFrom(read);
         }},
    };
    dynamic_array<uint8_t> filled(kMemTempAlloc);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShaderPropertySheet fresh, cleared;
        // This sheet becomes empty by a different path: it had a property and lost it. It must end
        // with the same layout stamp as a sheet that never had one, because that shared stamp is
        // what lets one table entry serve both.
        cleared.SetFloat(Name("_EmptyGone"), 0, 1.0f);
        cleared.Clear(true);
        EXPECT_EQ(fresh.GetLayoutStamp(), cleared.GetLayoutStamp());
        // Both sheets are filled while they are empty, so the entry for the empty layout exists
        // before one of them leaves that layout.
        for (ShaderPropertySheet* sheet : {&fresh, &cleared})
        {
            filled.resize_uninitialized(0);
            params.FillValues(*sheet, filled);
            EXPECT_EQ(ToVector(filled), empty);
        }
        c.leave(cleared, flat);
        // The stamp must change together with the content. The writers recognise a layout by it,
        // and with the old stamp the new colour would be looked up as missing.
        EXPECT_NE(cleared.GetLayoutStamp(), fresh.GetLayoutStamp());
        filled.resize_uninitialized(0);
        params.FillValues(cleared, filled);
        EXPECT_EQ(ToVector(filled), filledColor);
        // Emptied again, it is written as every empty sheet is.
        cleared.Clear(false);
        filled.resize_uninitialized(0);
        params.FillValues(cleared, filled);
        EXPECT_EQ(ToVector(filled), empty);
    }
}

// A texture property that binds nothing stands for the default its shader names ("white",
// "black") before the global sheet and the dimension's grey default are asked: a material whose
// albedo texture is left unset draws with white, not grey. The draw's record and its patch (so a
// later change of the built-in reaches the draw) both name the built-in.
TEST(ShaderValueStreams, ATextureThatBindsNothingStandsForItsShadersDefaultBuiltin)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    const int white = FastPropertyName::Make("white"), black = FastPropertyName::Make("black");
    // The tag bits mark an ID as the name of a built-in texture, and the remaining bits are its
    // slot in the device's table. This is asserted first because the next lines use those bits as
    // an array index.
    ASSERT_EQ(white & kBuiltinNameTagMask, kBuiltinTextureNameTag);
    ASSERT_EQ(black & kBuiltinNameTagMask, kBuiltinTextureNameTag);
    BuiltinTextureSlot* slots = device.GetBuiltinParamValues().textures;
    slots[white & ~kBuiltinNameTagMask].textureID = 900;
    slots[white & ~kBuiltinNameTagMask].dimension = kTexBind2D;
    slots[black & ~kBuiltinNameTagMask].textureID = 901;
    slots[black & ~kBuiltinNameTagMask].dimension = kTexBind2D;
    const uint32_t savedDefault = BuiltinTextures::DefaultTextureIDForDimension(kTexBind2D);
    // A separate id for the dimension's default keeps the two kinds of default apart: 900 and 901
    // come from the name the shader gives, 77 from the dimension alone.
    BuiltinTextures::SetDefaultTextureIDForDimension(kTexBind2D, 77);

    // Declares a texture property with its default name and dimension, then sets it to no texture.
    // The second step leaves a property that exists but binds nothing, which is a different case
    // from a name that the sheet does not have. A default name of -1 stands for none.
    auto declare = [](ShaderPropertySheet& sheet, const char* name, int defaultName, int dimension) {
        ShaderTextureDeclaration declaration;
        declaration.requiredDimension = dimension;
        declaration.defaultTextureName = FastPropertyName(defaultName);
        sheet.AddTexture(TexturePropertyName(Name(name)), &declaration);
        // What a material does for a saved entry whose texture is not there.
        sheet.SetTextureWithScaleOffset(TexturePropertyName(Name(name)), nullptr, Vector2f(1, 1), Vector2f(0, 0));
    };
    ShaderPropertySheet material;
    declare(material, "_DefWhite", white, kTexBind2D);
    declare(material, "_DefBlack", black, kTexBind2D);
    declare(material, "_DefWhiteAny", white, kTexBindAny);
    // The last two properties name no default. One finds a texture in the global sheet and the
    // other finds none, so together they show the order of the fallbacks: named built-in, global
    // sheet, default of the dimension.
    declare(material, "_DefNone", -1, kTexBind2D);
    declare(material, "_DefNoneGlobal", -1, kTexBind2D);
    ShaderPropertySheet global;
    global.SetTextureWithID(Name("_DefNoneGlobal"), 43, kTexBind2D, 0);

    struct Case
    {
        const char* name;
        int samplerDimension;
        uint32_t texture;
        int patchName; // 0: no patch record
        // Refers to the default of the dimension only. A built-in named by the shader is a proper
        // answer and leaves the flag false, as the three rows with white and black show.
        bool usesDefault;
    };
    const Case cases[] = {
        {"_DefWhite", kTexBind2D, 900, white, false},
        {"_DefBlack", kTexBind2D, 901, black, false},
        {"_DefWhiteAny", kTexBindAny, 900, white, false},
        {"_DefNoneGlobal", kTexBind2D, 43, Name("_DefNoneGlobal").index, false},
        {"_DefNone", kTexBind2D, 77, 0, true},
    };
    for (const Case& c : cases)
    {
        GpuProgramParameters params;
        params.AddTextureParam(c.name, 3, 5, false, c.samplerDimension, nullptr);
        ASSERT_TRUE(params.PrepareLayout());
        dynamic_array<uint8_t> written(kMemTempAlloc);
        ShaderPatchList patches;
        // Starts as the opposite of the expected answer, so a writer that did not touch the flag
        // would fail in every row.
        bool usedDefault = !c.usesDefault;
        params.WriteShaderState(&material, &global, written, 0, &patches, &usedDefault);
        const std::vector<uint8_t> expected = Bytes().Word(0xFFFF).Word(1).Word(3).Word(5).Word(0).Word(c.texture).data;
        ASSERT_GE(written.size(), expected.size()) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + expected.size()), expected) << c.name;
        EXPECT_EQ(usedDefault, c.usesDefault) << c.name;
        // A repeated bind's stream binds the same texture.
        dynamic_array<uint8_t> beside(kMemTempAlloc);
        params.WriteShaderStateBesideMaterial(&material, &global, beside);
        EXPECT_EQ(ToVector(beside), ToVector(written)) << c.name;
        const auto& records = patches.lists[ShaderPatchList::kTextures];
        // The default of the dimension leaves no patch record, while a texture from the global
        // sheet or the built-in table leaves exactly one, naming the property or the built-in it
        // came from.
        ASSERT_EQ(records.size(), c.patchName != 0 ? 1u : 0u) << c.name;
        if (c.patchName != 0)
        {
            EXPECT_EQ(records[0].nameID, c.patchName) << c.name;
        }
    }
    BuiltinTextures::SetDefaultTextureIDForDimension(kTexBind2D, savedDefault);
}

// The writers remember where a sheet keeps each value and how many elements it has: an array
// set again with another count keeps its first size (fewer elements overwrite its start, more are
// capped), and both writers must read what it now holds. A texture no sheet has falls back to the
// default, which the caller learns with or without a patch list.
TEST(ShaderValueStreams, ArraysSetAgainWithAnotherCountAndTheDefaultTextureFlag)
{
    // The shader declares three elements while the sheet will hold two, so the fill, the full
    // write and the sheet each count the array differently: the fill writes 2, the full write 3.
    GpuProgramParameters params;
    params.AddVectorParam("_Resized", 0, 3, 0, 4, -1, -1, nullptr);
    params.AddTextureParam("_NowhereTex", 0, 0, false, 2, nullptr);
    ASSERT_TRUE(params.PrepareLayout());
    ShaderPropertySheet sheet;
    const float one[4] = {1, 2, 3, 4};
    const float two[8] = {5, 6, 7, 8, 9, 10, 11, 12};
    const float three[12] = {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    struct Step
    {
        const float* values;
        int count;
        // What the sheet holds after the step, not what was passed in. After the second step the
        // first vector is new and the second is left from the step before: 1 to 4, then 9 to 12.
        std::initializer_list<float> floats;
    };
    // The order of the steps counts, since the first one fixes the stored size at two elements for
    // the others.
    const Step steps[] = {
        {two, 2, {5, 6, 7, 8, 9, 10, 11, 12}},
        {one, 1, {1, 2, 3, 4, 9, 10, 11, 12}},          // fewer: the start is overwritten
        {three, 3, {13, 14, 15, 16, 17, 18, 19, 20}},   // more: capped to the first size
    };
    LogCapture log;
    for (const Step& step : steps)
    {
        ASSERT_GE(sheet.SetArray(Name("_Resized"), kShaderPropVector, step.values, step.count), 0);
        const uint32_t stored = 2;
        dynamic_array<uint8_t> filled(kMemTempAlloc);
        params.FillValues(sheet, filled);
        const std::vector<uint8_t> fillValues = Bytes().Word((stored << 16) | 0).Floats(step.floats).Word(0xFFFF).data;
        ASSERT_GE(filled.size(), fillValues.size()) << step.count;
        EXPECT_EQ(std::vector<uint8_t>(filled.begin(), filled.begin() + fillValues.size()), fillValues) << step.count;

        for (bool withPatches : {false, true})
        {
            dynamic_array<uint8_t> written(kMemTempAlloc);
            ShaderPatchList patches;
            bool usedDefault = false;
            params.WriteShaderState(&sheet, nullptr, written, 0, withPatches ? &patches : nullptr, &usedDefault);
            // The header carries the declared 3. The two stored vectors follow and then one vector
            // of zeros, (3 - 2) x 16 = 16 bytes. The last word is the texture count, which is 1
            // although no sheet has the texture.
            const std::vector<uint8_t> values =
                Bytes().Word((3u << 16) | 0).Floats(step.floats).Zeros(size_t(3 - stored) * 16).Word(0xFFFF).Word(1).data;
            ASSERT_GE(written.size(), values.size()) << step.count;
            EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + values.size()), values) << step.count;
            EXPECT_TRUE(usedDefault) << "with patches: " << withPatches;
        }
    }
    // The capture covers the three steps, and the message must appear once, for the step that
    // passed three elements. Setting fewer elements is not reported.
    EXPECT_EQ(CountOccurrences(log.Text(), "Property (_Resized) exceeds previous array size (3 vs 2). Cap to previous size."), 1);
}

namespace
{
// A value record of a parameter set's main-list values laid out as its contract says, every word
// starting as a mark no value has.
struct RecordCopy
{
    // Fills the words that have not been stored, so a test can tell a value never written from one
    // written as zero.
    static constexpr uint32_t kUnset = 0xDEADBEEFu;
    std::vector<ProgramValueEntry> entries;
    std::vector<uint32_t> words;
    // One bit per entry, packed in 64-bit words: entry 70 would be bit 6 of word 1.
    std::vector<uint64_t> changed;

    // Gives the entries in the order of the main list and places each value directly after the one
    // before, so an entry's offset is the sum of the word counts ahead of it. The parameter set
    // must have been laid out first, because the layout changes that order.
    explicit RecordCopy(const GpuProgramParameters& params)
    {
        uint32_t offset = 0;
        for (const ValueParam& param : params.GetValueParams())
        {
            entries.push_back(ProgramValueEntry{param.nameID, int32_t(offset), 0});
            offset += ProgramValueWords(param);
        }
        words.assign(offset, kUnset);
        changed.assign((entries.size() + 63) / 64, 0);
    }
    // The record is given raw pointers into the three vectors, so this object has to outlive it
    // and the vectors must not grow while it is in use. The stamp is the number that the write
    // puts on the entries it changes.
    ProgramValueRecord Target(uint64_t stamp)
    {
        return ProgramValueRecord(entries.data(), entries.size(), words.data(), words.size(), changed.data(), stamp);
    }
    // An entry has no length of its own. It ends where the next one starts, and the last one ends
    // with the words.
    std::vector<uint32_t> WordsOf(size_t entry) const
    {
        const size_t end = entry + 1 < entries.size() ? size_t(entries[entry + 1].offset) : words.size();
        return std::vector<uint32_t>(words.begin() + entries[entry].offset, words.begin() + std::ptrdiff_t(end));
    }
    bool Changed(size_t entry) const { return (changed[entry >> 6] >> (entry & 63)) & 1; }
};

// The headers of a stream's main-list entries, in order, and where its main-list terminator ends.
std::vector<uint32_t> MainHeaders(const GpuProgramParameters& params, const dynamic_array<uint8_t>& stream, size_t& end)
{
    std::vector<uint32_t> headers;
    size_t at = 0;
    while (true)
    {
        uint32_t header;
        memcpy(&header, stream.data() + at, 4);
        at += 4;
        if ((header & 0xFFFF) == 0xFFFF)
            break;
        headers.push_back(header);
        const size_t position = header & 0xFFFF;
        const size_t element = position < params.GetScalarCount() ? 4 : position < params.GetScalarCount() + params.GetVectorCount() ? 16 : 64;
        at += element * (header >> 16);
    }
    end = at;
    return headers;
}

uint32_t Word(float f)
{
    uint32_t w;
    memcpy(&w, &f, 4);
    return w;
}
}

// A write for a device keeping the values stores in its copy each one-element float value (a
// scalar, a short vector, a vector, a 4 x 4 matrix) that a sheet or the device's table gives whole,
// under the compare rule, and streams everything else as the plain write does: arrays, integers,
// other matrices, defaults, constant-buffer members, textures. Beside the material it neither
// stores nor streams the material's values. A copy laid out for other parameters takes nothing.
TEST(ShaderValueStreams, AKeepingWriteStoresTheValuesTheCopyTakesAndStreamsTheRest)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    int shar = -1;
    // Looks the slot up by name, so the test does not depend on where the table keeps this vector.
    ASSERT_TRUE(FindBuiltinVector("zelko_SHAr", shar));
    device.GetBuiltinParamValues().vectors[shar] = Vector4f(9, 8, 7, 6);

    GpuProgramParameters params;
    params.AddValueParam("_Gloss", 0, 0, 0, 1, 1, -1, -1, 0, nullptr);
    params.AddVectorParam("_Offset", 4, 0, 0, 2, -1, -1, nullptr);
    params.AddVectorParam("_Tint", 8, 0, 0, 3, -1, -1, nullptr);
    params.AddVectorParam("_Color", 12, 0, 0, 4, -1, -1, nullptr);
    params.AddVectorParam("_Steps", 16, 0, 1, 2, -1, -1, nullptr);
    params.AddVectorParam("_Rows", 20, 3, 0, 4, -1, -1, nullptr);
    params.AddVectorParam("zelko_SHAr", 24, 0, 0, 4, -1, -1, nullptr);
    params.AddVectorParam("_Unset", 28, 0, 0, 4, -1, -1, nullptr);
    params.AddMatrixParam("_Frame", 32, 0, 0, 4, 4, -1, -1, nullptr);
    params.AddMatrixParam("_Turn", 36, 0, 0, 3, 3, -1, -1, nullptr);
    const int cb = params.AddConstantBuffer("Props", 32, 0, 0);
    params.AddVectorParam("_Edge", 0, 0, 0, 4, cb, -1, nullptr);
    params.AddTextureParam("_MainTex", 3, 5, false, 2, nullptr);
    ASSERT_TRUE(params.PrepareLayout());
    const std::vector<ValueParam>& values = params.GetValueParams();
    // Finds a parameter's place after sorting. A name that is not in the list gives the list's
    // size, which the range check before the use below turns into a failure.
    auto position = [&](const char* name) {
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].nameID == Name(name).index)
                return i;
        return values.size();
    };

    Matrix4x4f frame;
    for (int e = 0; e < 16; ++e)
        frame.m_Data[e] = float(e + 1);
    ShaderPropertySheet material;
    material.SetFloat(Name("_Gloss"), 0, 0.5f);
    material.SetVector(Name("_Tint"), Vector4f(1, 2, 3, 4), 0);
    material.SetVector(Name("_Color"), Vector4f(5, 6, 7, 8), 0);
    material.SetVector(Name("_Steps"), Vector4f(2, 3, 0, 0), 0);
    const float rows[8] = {1, 1, 1, 1, 2, 2, 2, 2};
    material.SetArray(Name("_Rows"), kShaderPropVector, rows, 2);
    material.SetMatrix(Name("_Frame"), frame, 0);
    material.SetMatrix(Name("_Turn"), frame, 0);
    material.SetTextureWithID(Name("_MainTex"), 41, 2, 0);
    ShaderPropertySheet global;
    // The global sheet holds four floats but the parameter takes two, so the copy must receive
    // 0.25 and 0.75 and neither of the nines.
    global.SetVector(Name("_Offset"), Vector4f(0.25f, 0.75f, 9, 9), 0);
    global.SetVector(Name("_Edge"), Vector4f(2, 3, 4, 5), 0);

    struct Taken
    {
        const char* name;
        // What the copy must hold for this parameter. The empty ones show the four reasons for
        // streaming: _Steps is an integer vector, _Rows an array, _Turn a 3 x 3 matrix, and _Unset
        // is found nowhere.
        std::vector<uint32_t> words;  // empty: streamed
        // Says where the value was found. It matters in the pass beside the material, where these
        // values must show up neither in the copy nor in the stream.
        bool fromMaterial;
    };
    const std::vector<uint32_t> frameWords = [&] {
        std::vector<uint32_t> w;
        for (int e = 0; e < 16; ++e)
            w.push_back(Word(float(e + 1)));
        return w;
    }();
    const Taken cases[] = {
        {"_Gloss", {Word(0.5f)}, true},
        {"_Offset", {Word(0.25f), Word(0.75f)}, false},
        {"_Tint", {Word(1), Word(2), Word(3)}, true},
        {"_Color", {Word(5), Word(6), Word(7), Word(8)}, true},
        {"zelko_SHAr", {Word(9), Word(8), Word(7), Word(6)}, false},
        {"_Frame", frameWords, true},
        {"_Steps", {}, true},
        {"_Rows", {}, true},
        {"_Unset", {}, false},
        {"_Turn", {}, true},
    };

    for (bool beside : {false, true})
    {
        SCOPED_TRACE(beside ? "beside the material" : "whole");
        // The plain write of the same sheets is the yardstick: the keeping write must give this
        // stream less the entries that went into the copy.
        dynamic_array<uint8_t> plain(kMemTempAlloc);
        if (beside)
            params.WriteShaderStateBesideMaterial(&material, &global, plain);
        else
            params.WriteShaderState(&material, &global, plain, 0, nullptr, nullptr);
        RecordCopy copy(params);
        dynamic_array<uint8_t> kept(kMemTempAlloc);
        params.WriteShaderStateIntoRecord(&material, &global, beside, device.GetBuiltinParamValues(), copy.Target(7), kept);

        size_t plainEnd = 0, keptEnd = 0;
        const std::vector<uint32_t> plainHeaders = MainHeaders(params, plain, plainEnd);
        const std::vector<uint32_t> keptHeaders = MainHeaders(params, kept, keptEnd);
        std::vector<uint32_t> streamed;
        // Removes the stored parameters from the plain stream's headers. The whole write has ten
        // and keeps _Steps, _Rows, _Unset and _Turn. Beside the material there are three, _Offset,
        // zelko_SHAr and _Unset, and only the last stays.
        for (uint32_t header : plainHeaders)
        {
            const Taken* c = nullptr;
            for (const Taken& each : cases)
                if (position(each.name) == (header & 0xFFFF))
                    c = &each;
            ASSERT_NE(c, nullptr);
            if (c->words.empty())
                streamed.push_back(header);
        }
        EXPECT_EQ(keptHeaders, streamed);
        // The sections after the main list are the plain write's.
        EXPECT_EQ(std::vector<uint8_t>(kept.begin() + std::ptrdiff_t(keptEnd), kept.end()),
                  std::vector<uint8_t>(plain.begin() + std::ptrdiff_t(plainEnd), plain.end()));
        for (const Taken& c : cases)
        {
            const size_t entry = position(c.name);
            ASSERT_LT(entry, values.size()) << c.name;
            // A value belongs in the copy if it is of a kind the copy takes and, beside the
            // material, did not come from the material. The words, the stamp and the changed bit
            // must agree on this.
            const bool stored = !c.words.empty() && !(beside && c.fromMaterial);
            EXPECT_EQ(copy.WordsOf(entry), stored ? c.words : std::vector<uint32_t>(ProgramValueWords(values[entry]), RecordCopy::kUnset)) << c.name;
            EXPECT_EQ(copy.entries[entry].stamp, stored ? 7u : 0u) << c.name;
            EXPECT_EQ(copy.Changed(entry), stored) << c.name;
        }

        // The same values again change nothing; a changed global value is stamped alone.
        for (ProgramValueEntry& e : copy.entries)
            e.stamp = 0;
        std::fill(copy.changed.begin(), copy.changed.end(), 0);
        kept.clear();
        params.WriteShaderStateIntoRecord(&material, &global, beside, device.GetBuiltinParamValues(), copy.Target(8), kept);
        for (size_t e = 0; e < values.size(); ++e)
            EXPECT_EQ(copy.entries[e].stamp, 0u) << e;
        global.SetVector(Name("_Offset"), Vector4f(0.5f, 0.75f, 9, 9), 0);
        kept.clear();
        params.WriteShaderStateIntoRecord(&material, &global, beside, device.GetBuiltinParamValues(), copy.Target(9), kept);
        // One float of _Offset changed from 0.25 to 0.5, and its entry alone gets the stamp 9. The
        // values are compared entry by entry, so an unchanged neighbour is not marked.
        for (size_t e = 0; e < values.size(); ++e)
            EXPECT_EQ(copy.entries[e].stamp, e == position("_Offset") ? 9u : 0u) << e;
        EXPECT_EQ(copy.WordsOf(position("_Offset")), (std::vector<uint32_t>{Word(0.5f), Word(0.75f)}));
        // Puts the first value back, since the global sheet is shared with the second pass of the
        // loop, which expects 0.25 again.
        global.SetVector(Name("_Offset"), Vector4f(0.25f, 0.75f, 9, 9), 0);

        // A copy of another layout takes nothing: the stream is the plain one.
        RecordCopy other(params);
        // An eleventh entry without words makes the number of entries differ from that of the
        // parameter set, which has ten. The offsets of the first ten are still right, so the
        // refusal has to come from the layout as a whole.
        other.entries.push_back(ProgramValueEntry{0, int32_t(other.words.size()), 0});
        ProgramValueRecord wrong = other.Target(10);
        wrong.entryCount = other.entries.size();
        dynamic_array<uint8_t> refused(kMemTempAlloc);
        params.WriteShaderStateIntoRecord(&material, &global, beside, device.GetBuiltinParamValues(), wrong, refused);
        // A refused copy must not cost any value: everything that would have been stored is in the
        // stream again, and the copy's words keep their mark.
        EXPECT_EQ(ToVector(refused), ToVector(plain));
        EXPECT_TRUE(std::all_of(other.words.begin(), other.words.end(), [](uint32_t w) { return w == RecordCopy::kUnset; }));
    }
}

TEST(ShaderPropertySheetHints, AHintSparesTheSearchOnlyWhileItStillNamesAOneElementPropertyOfItsType)
{
    ShaderPropertySheet sheet;
    const FastPropertyName a = Name("_A"), b = Name("_B"), f = Name("_F");
    // A hint of -1 means that the caller has none. The call adds the vector and returns its index,
    // which the caller can pass as the hint next time.
    const int atA = sheet.SetVectorHinted(a, Vector4f(1, 1, 1, 1), -1);
    const int atB = sheet.SetVectorHinted(b, Vector4f(2, 2, 2, 2), -1);
    EXPECT_EQ(atA, sheet.FindPropertyInRange(a, kShaderPropVector));
    EXPECT_EQ(atB, sheet.FindPropertyInRange(b, kShaderPropVector));
    // Taken when both vectors exist. The hinted writes that follow change values only, so the
    // stamp must stay the same to the end of the loop.
    const uint64_t stamp = sheet.GetLayoutStamp();

    struct Case
    {
        const char* what;
        FastPropertyName name;
        int hint;
    };
    const Case cases[] = {{"the right hint", a, atA}, {"a hint naming another property", b, atA}, {"a hint past the end", a, 99},
                          {"a negative hint", b, -7}};
    float value = 3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Copied before the write, so that a wrong hint followed blindly would be caught: with b
        // and the hint atA, the value would land in _A.
        const Vector4f other = *sheet.FindVector(c.name == a ? b : a);
        EXPECT_EQ(sheet.SetVectorHinted(c.name, Vector4f(value, value, value, value), c.hint), sheet.FindPropertyInRange(c.name, kShaderPropVector));
        EXPECT_EQ(*sheet.FindVector(c.name), Vector4f(value, value, value, value));
        EXPECT_EQ(*sheet.FindVector(c.name == a ? b : a), other);
        // Each case writes a new number, 3, 4, 5 and 6, so a write that did nothing cannot pass on
        // the value of the case before.
        value += 1;
    }
    EXPECT_EQ(sheet.GetLayoutStamp(), stamp);

    // A vector's index is no hint for a float: the float is added and the vector keeps its value.
    const Vector4f keptA = *sheet.FindVector(a);
    // The hint is a valid index, but of a vector. Adding the float may move the vector's index, so
    // from here on _A is looked up by name and atA is not used again.
    const int atF = sheet.SetFloatHinted(f, 9, atA);
    float read = 0;
    EXPECT_TRUE(sheet.GetFloat(f, read));
    EXPECT_EQ(read, 9.0f);
    EXPECT_EQ(atF, sheet.FindPropertyInRange(f, kShaderPropFloat));
    EXPECT_EQ(*sheet.FindVector(a), keptA);

    // An array's index is a hint too: the vector writes its first element and the array keeps
    // its size and its other elements.
    const FastPropertyName g = Name("_G");
    const float three[12] = {5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7};
    const int atG = sheet.SetArray(g, kShaderPropVector, three, 3);
    ASSERT_GE(atG, 0);
    // The same index must come back, since writing one element of an existing array adds nothing
    // and moves nothing.
    EXPECT_EQ(sheet.SetVectorHinted(g, Vector4f(8, 8, 8, 8), atG), atG);
    EXPECT_EQ(sheet.GetArraySize(atG), 3);
    EXPECT_EQ(*sheet.FindVector(g), Vector4f(8, 8, 8, 8));
    // Float 4 is the first component of the second element. It still holds 6, so only the first
    // four floats were replaced by the 8s.
    EXPECT_EQ(sheet.GetValuePtr(atG)[4], 6.0f);
}

// A stage's texture and sampler sections reach the device whole, with few bindings and with more
// than a bind keeps on its stack.
TEST(ShaderValueStreams, TextureAndSamplerSectionsOfAnyLengthReachTheDeviceWhole)
{
    struct SamplerRecordingDevice : RecordingGfxDevice
    {
        std::vector<uint64_t> samplers;
        // Copies the values, because the pointer is only good for the length of the call: the
        // caller may have built the list on its stack.
        void SetSamplerBindings(ShaderType, int count, const uint64_t* values) override { samplers.assign(values, values + count); }
    };
    // Goes below, to and past 16, and adds a long list, so that both the short and the long way of
    // holding the bindings are used, as well as the step between them.
    for (uint32_t count : {1u, 15u, 16u, 17u, 40u})
    {
        SCOPED_TRACE(count);
        Bytes stream;
        // The recorded call lists the stage, the count and then the four words of each binding in
        // stream order.
        std::string expected = std::to_string(int(kShaderFragment)) + ", " + std::to_string(count);
        std::vector<uint64_t> expectedSamplers;
        stream.Word(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            stream.Word(i).Word(i + 100).Word(i % 2).Word(1000 + i);
            expected += ", " + std::to_string(i) + ", " + std::to_string(i + 100) + ", " + std::to_string(i % 2) + ", " + std::to_string(1000 + i);
        }
        // One byte off the stream's start: the sections are read as unaligned bytes.
        stream.data.insert(stream.data.begin(), 0xAB);
        // Taken after the extra byte was put in front, so it counts that byte too: for one texture
        // it is 1 + 4 + 16 = 21. The sampler section follows directly, without the target list
        // that the writers put between the two.
        const size_t samplerStart = stream.data.size();
        stream.Word(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            stream.Word(0x5000 + i).Word(i);
            // The two words of a sampler become one 64-bit value with the second word in the upper
            // half: the pair 0x5001, 1 gives 0x0000000100005001.
            expectedSamplers.push_back((uint64_t(i) << 32) | (0x5000 + i));
        }
        SamplerRecordingDevice device;
        const uint8_t* textures = stream.data.data() + 1;
        const uint8_t* after = ApplyTextureBindings(textures, device, kShaderFragment);
        EXPECT_EQ(after, stream.data.data() + samplerStart);
        // The bindings must arrive in one call, however many there are. A list split over two
        // calls would fail here even if each part were right.
        ASSERT_EQ(device.FindCalls("SetTextures").size(), 1u);
        EXPECT_EQ(device.FindCalls("SetTextures")[0].args, expected);
        EXPECT_EQ(ApplySamplerBindings(after, device, kShaderFragment), stream.data.data() + stream.data.size());
        EXPECT_EQ(device.samplers, expectedSamplers);
    }
}

// A bind repeated on a device that records its programs' values hands over the stream beside the
// material: every section as the whole stream has it, but no value entry the material gives, so
// the material's sheet is not even read for them; the global sheet's values, the built-ins, the
// defaults and every texture (the material's too) are written as they are now.
TEST(ShaderValueStreams, TheStreamBesideTheMaterialLeavesOutOnlyTheMaterialsValues)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    int shar = -1;
    ASSERT_TRUE(FindBuiltinVector("zelko_SHAr", shar));
    device.GetBuiltinParamValues().vectors[shar] = Vector4f(9, 8, 7, 6);

    GpuProgramParameters params;
    params.AddValueParam("_Gloss", 0, 0, 0, 1, 1, -1, -1, 0, nullptr);
    params.AddValueParam("_Unset", 4, 0, 0, 1, 1, -1, -1, 0, nullptr);
    params.AddVectorParam("_Color", 16, 0, 0, 4, -1, -1, nullptr);
    params.AddVectorParam("_Fog", 32, 0, 0, 4, -1, -1, nullptr);
    params.AddVectorParam("zelko_SHAr", 48, 0, 0, 4, -1, -1, nullptr);
    const int cb = params.AddConstantBuffer("Props", 32, 0, 0);
    params.AddVectorParam("_Tint", 0, 0, 0, 4, cb, -1, nullptr);
    params.AddVectorParam("_Edge", 16, 0, 0, 4, cb, -1, nullptr);
    params.AddTextureParam("_MainTex", 3, 5, false, 2, nullptr);
    params.AddSampler(0x77, 2);
    ASSERT_TRUE(params.PrepareLayout());
    // Reports a missing name as a failure and goes on with place 0, because a lambda that returns
    // a value cannot use an ASSERT.
    auto position = [](const std::vector<ValueParam>& list, const char* name) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].nameID == Name(name).index)
                return uint32_t(i);
        ADD_FAILURE() << name << " is not in the list";
        return 0u;
    };
    const std::vector<ValueParam>& values = params.GetValueParams();
    // Read after the layout was prepared, since the layout decides the members' places. A buffer's
    // list counts from 0 on its own, apart from the main list.
    const std::vector<ValueParam>& members = params.GetConstantBuffers().at(0).members;

    ShaderPropertySheet material;
    material.SetFloat(Name("_Gloss"), 0, 0.5f);
    material.SetVector(Name("_Color"), Vector4f(1, 0, 0, 1), 0);
    material.SetVector(Name("_Tint"), Vector4f(0, 1, 0, 1), 0);
    material.SetTextureWithID(Name("_MainTex"), 41, 2, 0);
    ShaderPropertySheet global;
    global.SetVector(Name("_Fog"), Vector4f(0.25f, 0.5f, 0.75f, 1), 0);
    global.SetVector(Name("_Edge"), Vector4f(2, 3, 4, 5), 0);

    // Entries in position order, as the writers go through the lists.
    auto beside = [&](const Vector4f& fog) {
        std::vector<std::pair<uint32_t, Bytes>> main;
        main.push_back({position(values, "_Unset"), Bytes().Word((1u << 16) | position(values, "_Unset")).Zeros(4)});
        main.push_back({position(values, "_Fog"), Bytes().Word((1u << 16) | position(values, "_Fog")).Floats({fog.x, fog.y, fog.z, fog.w})});
        main.push_back({position(values, "zelko_SHAr"), Bytes().Word((1u << 16) | position(values, "zelko_SHAr")).Floats({9, 8, 7, 6})});
        std::sort(main.begin(), main.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Bytes expected;
        for (const auto& entry : main)
            expected.data.insert(expected.data.end(), entry.second.data.begin(), entry.second.data.end());
        return expected.Word(0xFFFF)
            .Word((1u << 16) | position(members, "_Edge"))
            .Floats({2, 3, 4, 5})
            .Word(0xFFFF)
            .Word(1)
            .Word(3).Word(5).Word(0).Word(41)
            .Word(0xFFFFFFFFu)
            .Word(1)
            .Word(2).Word(0x77)
            .data;
    };

    dynamic_array<uint8_t> whole(kMemTempAlloc);
    params.WriteShaderState(&material, &global, whole, 0, nullptr, nullptr);
    dynamic_array<uint8_t> written(kMemTempAlloc);
    params.WriteShaderStateBesideMaterial(&material, &global, written);
    EXPECT_EQ(ToVector(written), beside(Vector4f(0.25f, 0.5f, 0.75f, 1)));
    // The whole stream carries the three material values the other leaves out: 3 x (4 + 16) bytes
    // less one float's 12.
    EXPECT_EQ(whole.size(), written.size() + 3 * 20 - 12);

    // A material value changed since is not read; the global sheet's value is.
    material.SetVector(Name("_Color"), Vector4f(0, 0, 1, 1), 0);
    global.SetVector(Name("_Fog"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), 0);
    written.clear();
    params.WriteShaderStateBesideMaterial(&material, &global, written);
    EXPECT_EQ(ToVector(written), beside(Vector4f(0.5f, 0.5f, 0.5f, 0.5f)));
}

// The stream beside the material copies the built-ins straight from the device's table: a vector,
// a matrix and arrays the table holds whole, an array declared longer than the table's run (its
// tail zeros), beside a global value; each write reads the table as it is then. Without material
// values it is the whole stream byte for byte.
TEST(ShaderValueStreams, TheStreamBesideTheMaterialWritesTheBuiltInsAsTheWholeStreamDoes)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    int shar = -1, lightColor = -1, lightPosition = -1, worldToLight = -1, worldToShadow = -1;
    ASSERT_TRUE(FindBuiltinVector("zelko_SHAr", shar));
    ASSERT_TRUE(FindBuiltinVector("zelko_LightColor", lightColor));
    ASSERT_TRUE(FindBuiltinVector("zelko_LightPosition", lightPosition));
    ASSERT_TRUE(FindBuiltinMatrix("zelko_WorldToLight", worldToLight));
    ASSERT_TRUE(FindBuiltinMatrix("zelko_WorldToShadow", worldToShadow));
    // Fills the table so that each element can be recognised: light colour i starts with base + 10
    // * i and light position i has base - i as its second float. A swapped or repeated element
    // would then change the bytes.
    auto fill = [&](float base) {
        builtins.vectors[shar] = Vector4f(base, base + 1, base + 2, base + 3);
        for (int i = 0; i < 8; ++i)
        {
            builtins.vectors[lightColor + i] = Vector4f(base + 10 * i, 1, 2, 3);
            builtins.vectors[lightPosition + i] = Vector4f(4, base - i, 5, 6);
        }
        // What follows the run in the table (the spot directions) is not the array's.
        builtins.vectors[lightPosition + 8] = builtins.vectors[lightPosition + 9] = Vector4f(7, 7, 7, 7);
        for (int m = 0; m < 5; ++m)
            for (int e = 0; e < 16; ++e)
                builtins.matrices[(m == 0 ? worldToLight : worldToShadow + m - 1)].m_Data[e] = base * float(m + 1) + float(e);
    };

    GpuProgramParameters params;
    params.AddVectorParam("_Fog", 0, 0, 0, 4, -1, -1, nullptr);
    params.AddVectorParam("zelko_SHAr", 16, 0, 0, 4, -1, -1, nullptr);
    params.AddVectorParam("zelko_LightColor", 32, 8, 0, 4, -1, -1, nullptr);
    // Declared with ten elements where the device's run has eight. The two elements after the run
    // hold 7s in the table, so reading on past the run would show as 7s in place of zeros.
    params.AddVectorParam("zelko_LightPosition", 160, 10, 0, 4, -1, -1, nullptr);
    params.AddMatrixParam("zelko_WorldToLight", 320, 0, 0, 4, 4, -1, -1, nullptr);
    params.AddMatrixParam("zelko_WorldToShadow", 384, 4, 0, 4, 4, -1, -1, nullptr);
    ASSERT_TRUE(params.PrepareLayout());
    ShaderPropertySheet material;
    // No parameter has this name, so the material gives no value and the stream beside it must
    // equal the whole one.
    material.SetFloat(Name("_Unread"), 0, 1.0f);
    ShaderPropertySheet global;
    global.SetVector(Name("_Fog"), Vector4f(0.25f, 0.5f, 0.75f, 1), 0);

    // The second round changes the table after a write has already been made, so a writer that had
    // kept the first round's values would fail.
    for (float base : {100.0f, 200.0f})
    {
        SCOPED_TRACE(base);
        fill(base);
        dynamic_array<uint8_t> whole(kMemTempAlloc);
        params.WriteShaderState(&material, &global, whole, 0, nullptr, nullptr);
        dynamic_array<uint8_t> written(kMemTempAlloc);
        params.WriteShaderStateBesideMaterial(&material, &global, written);
        EXPECT_EQ(ToVector(written), ToVector(whole));
        // Each value's header and bytes: 6 headers, 1 + 1 + 8 + 10 vectors, 1 + 4 matrices.
        EXPECT_GE(written.size(), 6 * 4 + 20 * 16 + 5 * 64u);
        const std::vector<uint8_t> bytes = ToVector(written);
        const uint8_t* fifth = reinterpret_cast<const uint8_t*>(&builtins.vectors[lightColor + 5]);
        // Looks for the sixth light colour by its bytes, 150, 1, 2, 3 in the first round. Equal
        // streams alone would not show that the array's later elements were written.
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), fifth, fifth + 16), bytes.end());
        // The two elements past the table's run of eight are zeros.
        const uint8_t* eighth = reinterpret_cast<const uint8_t*>(&builtins.vectors[lightPosition + 7]);
        const auto at = std::search(bytes.begin(), bytes.end(), eighth, eighth + 16);
        ASSERT_NE(at, bytes.end());
        // Needs the last element of the run and the two after it, 3 x 16 bytes, to lie inside the
        // stream before the zeros are read.
        ASSERT_GE(bytes.end() - at, 48);
        EXPECT_TRUE(std::all_of(at + 16, at + 48, [](uint8_t b) { return b == 0; }));
    }
}
