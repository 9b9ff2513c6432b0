/*
 * Checks how a pass's shader parameters become an instancing layout, and how the global instancing
 * options and two keyword bits are computed. The layout tests describe programs by hand with
 * AddInstancedArray, hand them to the fixture's Build and read the InstancingProps it filled.
 * Build depends on the global options, so the fixture sets them before each test and clears them
 * afterwards. The options test derives them from a recording device and edited caps instead, and
 * clears them itself.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Gives the integer id that the layout stores for a name, so expectations compare ids rather than
// strings.
int32_t Name(const char* name)
{
    return FastPropertyName::Make(name);
}

// A struct member as reflection adds it: name, byte offset in the struct, data type, rows, columns.
struct Member
{
    const char* name;
    int offset;
    // The tests use 0 to 3. The layout maps 0, 1 and 3 to element classes 0, 2 and 1, and drops a
    // member of type 2.
    int dataType;
    int rows;
    int columns;
};

// Adds one instancing buffer holding one struct array.
void AddInstancedArray(GpuProgramParameters& program, const char* buffer, uint32_t size, const char* array, int arrayOffset, int structSize,
                       int arraySize, const std::vector<Member>& members, int kind = 1)
{
    // A buffer of this name from an earlier call is reused, so a second call adds another struct
    // array to it; size and kind then have no effect.
    int cb = -1;
    for (size_t i = 0; i < program.GetConstantBuffers().size(); ++i)
        if (program.GetConstantBuffers()[i].nameID == Name(buffer))
            cb = int(i);
    if (cb < 0)
        cb = program.AddConstantBuffer(buffer, size, 0, kind);
    // The struct index ties the members to this array; a parameter given -1 instead belongs to no
    // struct.
    const int s = program.AddStruct(cb, array, arrayOffset, structSize, arraySize);
    for (const Member& m : members)
        program.AddValueParam(m.name, m.offset, 1, m.dataType, m.rows, m.columns, cb, s, 0, nullptr);
}

// Build may run more than once in a test: a later call replaces the layout of the earlier one, as
// the runtime-sized test needs.
class InstancingLayout : public ::testing::Test
{
protected:
    GraphicsCapsScope m_Caps;
    InstancingProps m_Props;

    void SetUp() override { SetInstancingOptions(kInstancingAvailable); }
    void TearDown() override { SetInstancingOptions(0); }

    void Build(std::initializer_list<const GpuProgramParameters*> programs)
    {
        // Programs go in as written: the test with two struct arrays expects the vertex program's
        // buffer at index 0 and the fragment program's at 1.
        std::vector<const GpuProgramParameters*> list(programs);
        m_Props.Build(list.data(), int(list.size()));
    }
};

TEST_F(InstancingLayout, APassWithoutInstancingBuffersHasNoLayout)
{
    GpuProgramParameters program;
    // Buffer and struct index are both -1, so this parameter lies outside any constant buffer.
    program.AddVectorParam("_Color", 0, 1, 0, 4, -1, -1, nullptr);
    Build({&program});
    EXPECT_EQ(m_Props.GetMaxInstances(), -1);
    EXPECT_TRUE(m_Props.GetProperties().empty());
    EXPECT_TRUE(m_Props.GetBufferKeys().empty());
}

TEST_F(InstancingLayout, TwoStructArraysGiveTheSmallerSizeAndSortedProperties)
{
    // 16,000 bytes hold 500 structs of 32 bytes in the first buffer and 250 of 64 in the second.
    // An instance needs an element in both, so the limit is 250. The members are listed out of
    // offset order to exercise the sort.
    GpuProgramParameters vertex, fragment;
    AddInstancedArray(vertex, "ZelkoInstancing_Props", 16000, "PropsArray", 0, 32, 500,
                      {{"_Tint", 16, 0, 1, 4}, {"_Scale", 0, 0, 1, 1}, {"_Count", 4, 1, 1, 1}, {"_Half", 8, 3, 1, 2}, {"_Bool", 12, 2, 1, 1}});
    AddInstancedArray(fragment, "ZelkoInstancing_More", 16000, "MoreArray", 0, 64, 250, {{"_Matrix", 0, 0, 4, 4}});
    Build({&vertex, &fragment});
    EXPECT_EQ(m_Props.GetMaxInstances(), 250);
    EXPECT_FALSE(m_Props.IsRuntimeSized());
    ASSERT_EQ(m_Props.GetBufferKeys().size(), 2u);
    // The key holds the buffer size in its upper 32 bits and the name id in the lower 32. The cast
    // to uint32_t keeps a negative id from extending its sign into the size.
    EXPECT_EQ(m_Props.GetBufferKeys()[0], (uint64_t(16000) << 32) | uint32_t(Name("ZelkoInstancing_Props")));

    struct Expected
    {
        const char* name;
        // Shape and components follow from rows and columns: 1 by 1 is shape 0, 1 by 2 or 1 by 4
        // is shape 1, and 4 by 4 is shape 2 with 16 components. The stride is the size of the
        // whole struct.
        int buffer, elementClass, shape, components, offset, stride;
    };
    // The data-type 2 member is left out; the rest by buffer, then offset.
    const Expected expected[] = {{"_Scale", 0, 0, 0, 1, 0, 32}, {"_Count", 0, 2, 0, 1, 4, 32}, {"_Half", 0, 1, 1, 2, 8, 32},
                                 {"_Tint", 0, 0, 1, 4, 16, 32}, {"_Matrix", 1, 0, 2, 16, 0, 64}};
    // An assertion that stops the test, because the loop below indexes the list by the expected
    // count.
    ASSERT_EQ(m_Props.GetProperties().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        const InstancedProperty& p = m_Props.GetProperties()[i];
        EXPECT_EQ(p.nameID, Name(expected[i].name));
        EXPECT_EQ(p.bufferIndex, expected[i].buffer);
        EXPECT_EQ(p.builtinIndex, kNotBuiltinInstanced);
        EXPECT_EQ(p.GetClass(), expected[i].elementClass);
        EXPECT_EQ(p.GetShape(), expected[i].shape);
        EXPECT_EQ(p.components, expected[i].components);
        EXPECT_EQ(p.offset, expected[i].offset);
        EXPECT_EQ(p.stride, expected[i].stride);
    }
    // The value is an index into the sorted properties: _Tint starts at 16 and takes 16 bytes, so
    // it reaches the struct's end at 32.
    EXPECT_EQ(m_Props.GetLastMembers()[0], 3) << "_Tint ends last in the first buffer";
    EXPECT_EQ(m_Props.GetLastMembers()[1], 4);
    ASSERT_NE(m_Props.FindNameKind(Name("_Matrix")), nullptr);
    EXPECT_EQ(m_Props.FindNameKind(Name("_Matrix"))->kind, InstancingProps::kNameMatrix);
    EXPECT_EQ(m_Props.FindNameKind(Name("_Bool")), nullptr);
}

TEST_F(InstancingLayout, RuntimeSizedModeFitsTheLargestBufferAndNeedsOneArrayOfTwo)
{
    GpuProgramParameters program;
    AddInstancedArray(program, "ZelkoInstancing_Props", 128, "PropsArray", 0, 64, 2, {{"_A", 0, 0, 1, 4}, {"_B", 16, 0, 1, 1}});
    // UpdateInstancingOptions stores the maximum constant-buffer size (65,536 at most) beside the word.
    RecordingGfxDevice device;
    // Renderer and caps are set before the update, which derives the options from them.
    device.SetRendererForTests(kGfxRendererOpenGLES3x);
    m_Caps.Caps().hasInstancing = true;
    m_Caps.Caps().maxConstantBufferSize = 1 << 20;
    {
        // The device needs to be current just for the update; the options outlast the scope, so
        // the Build below still sees them.
        GfxDeviceScope scope(device);
        UpdateInstancingOptions();
    }
    EXPECT_EQ(GetInstancingOptions(), 7u);
    EXPECT_EQ(GetInstancingMaxConstantBufferSize(), 65536u);
    Build({&program});
    EXPECT_TRUE(m_Props.IsRuntimeSized());
    // 65,520 / 64 is 1,023.75, which integer division cuts to 1,023. The two declared elements do
    // not limit it.
    EXPECT_EQ(m_Props.GetMaxInstances(), (65536 - 16) / 64);

    GpuProgramParameters declaredLarger;
    // The limit is now the declared element count of 4, although 128 bytes would hold just two
    // structs of 64.
    AddInstancedArray(declaredLarger, "ZelkoInstancing_Props", 128, "PropsArray", 0, 64, 4, {{"_A", 0, 0, 1, 4}});
    Build({&declaredLarger});
    EXPECT_FALSE(m_Props.IsRuntimeSized()) << "an array not declared with 2 elements switches the mode off";
    EXPECT_EQ(m_Props.GetMaxInstances(), 4);
}

TEST_F(InstancingLayout, LightProbeBlockHoldsOnlyForContiguousMembersOfOneStride)
{
    struct Case
    {
        const char* name;
        // The first member is a four-component vector of 16 bytes, so 16 follows it directly and
        // 20 leaves a hole of 4 bytes.
        int secondOffset;
        int thirdStride;
        bool block;
    };
    const Case cases[] = {{"contiguous", 16, 48, true}, {"gap", 20, 48, false}, {"other stride", 16, 64, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GpuProgramParameters program;
        AddInstancedArray(program, "ZelkoInstancing_Probes", 4800, "ProbesArray", 0, 48, 100,
                          {{"zelko_SHArArray", 0, 0, 1, 4}, {"zelko_SHAgArray", c.secondOffset, 0, 1, 4}});
        // The same buffer name puts this array beside the first. Both start at offset 0, so the
        // member offsets 0, 16 and 32 line up across the two arrays.
        AddInstancedArray(program, "ZelkoInstancing_Probes", 4800, "ProbesArray2", 0, c.thirdStride, 100, {{"zelko_SHAbArray", 32, 0, 1, 4}});
        Build({&program});
        ASSERT_EQ(m_Props.GetProperties().size(), 3u);
        EXPECT_EQ(m_Props.GetProperties()[0].nameID, Name("zelko_SHAr")) << "a built-in is known by its plain name";
        EXPECT_EQ(m_Props.GetProperties()[0].builtinIndex, kInstancedSHAr);
        // Bits 3, 4 and 5, one for each of the three members. They are set in every case, since
        // presence does not depend on how the members lie.
        EXPECT_EQ(m_Props.GetBuiltinMask(), 0x38u);
        // The shift binds tighter than the bitwise and, so this reads the single bit at
        // kInstancedSHAr.
        EXPECT_EQ((m_Props.GetBlockMask() >> kInstancedSHAr & 1u) != 0, c.block);
        EXPECT_EQ(m_Props.FindNameKind(Name("zelko_SHAr")), nullptr) << "built-ins are not per-instance names";
    }
}

TEST_F(InstancingLayout, BuffersItCannotUseAreLeftOutWithAWarning)
{
    GpuProgramParameters program;
    const int plain = program.AddConstantBuffer("ZelkoInstancing_Plain", 64, 0, 1);
    // An array of four vectors, but with struct index -1, so it is not a struct array.
    program.AddValueParam("_Loose", 0, 4, 0, 1, 4, plain, -1, 0, nullptr);
    // An array size of 0 declares a single struct, which cannot be indexed by instance.
    AddInstancedArray(program, "ZelkoInstancing_Single", 64, "Single", 0, 16, 0, {{"_One", 0, 0, 1, 4}});
    // The capture has to exist before Build, which writes the warnings.
    LogCapture log;
    Build({&program});
    EXPECT_NE(log.Text().find("Instancing: CB 'ZelkoInstancing_Plain' has non-struct arrays. Ignoring."), std::string::npos);
    EXPECT_NE(log.Text().find("Instancing: Ignore non-array property 'Single' declared in CB 'ZelkoInstancing_Single'."), std::string::npos);
    EXPECT_EQ(m_Props.GetMaxInstances(), -1);
    EXPECT_TRUE(m_Props.GetProperties().empty());
}

TEST_F(InstancingLayout, SheetCompatibilityFollowsThePassesNames)
{
    GpuProgramParameters program;
    AddInstancedArray(program, "ZelkoInstancing_Props", 1600, "PropsArray", 0, 16, 100, {{"_Color", 0, 0, 1, 4}});
    program.AddVectorParam("_PerDraw", 0, 1, 0, 4, -1, -1, nullptr);
    // The last argument, 0, makes this an ordinary buffer; AddInstancedArray passes 1 by default.
    const int ordinary = program.AddConstantBuffer("Globals", 64, 1, 0);
    program.AddValueParam("_InBuffer", 0, 1, 0, 1, 1, ordinary, -1, 0, nullptr);
    Build({&program});

    struct Case
    {
        const char* name;
        void (*fill)(ShaderPropertySheet&);
        bool compatible;
    };
    // A sheet is refused when it sets a value the pass reads per draw, or a per-instance name as
    // another kind. A float the pass does not know is harmless, but the array and the buffer are
    // refused although the pass declares neither name.
    const Case cases[] = {
        {"empty", [](ShaderPropertySheet&) {}, true},
        {"per-instance colour", [](ShaderPropertySheet& s) { s.SetVector(FastPropertyName(Name("_Color")), Vector4f(1, 0, 0, 1), 0); }, true},
        {"unknown float", [](ShaderPropertySheet& s) { s.SetFloat(FastPropertyName(Name("_Other")), 0, 1.0f); }, true},
        {"colour as a float", [](ShaderPropertySheet& s) { s.SetFloat(FastPropertyName(Name("_Color")), 0, 1.0f); }, false},
        {"per-draw vector", [](ShaderPropertySheet& s) { s.SetVector(FastPropertyName(Name("_PerDraw")), Vector4f(), 0); }, false},
        {"per-draw buffer member", [](ShaderPropertySheet& s) { s.SetFloat(FastPropertyName(Name("_InBuffer")), 0, 1.0f); }, false},
        {"array", [](ShaderPropertySheet& s) { s.SetArray(FastPropertyName(Name("_Array")), kShaderPropVector, nullptr, 2); }, false},
        {"buffer", [](ShaderPropertySheet& s) { s.SetBuffer(FastPropertyName(Name("_Data")), 1, 0); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShaderPropertySheet sheet;
        c.fill(sheet);
        EXPECT_EQ(m_Props.IsSheetCompatible(sheet), c.compatible);
    }
}

TEST(InstancingOptions, FollowTheCapsAndTheRenderer)
{
    GraphicsCapsScope caps;
    struct Case
    {
        int renderer;
        bool instancing;
        int maxSize;
        // Without instancing the word is 0. With it, bit 0 is set, and a size of 0 leaves it at
        // that. 7 is 3 plus 4, and 11 is 3 plus 8.
        uint32_t options;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, true, 16384, 7},  {kGfxRendererOpenGLESExtra, true, 16384, 7}, {kGfxRendererMetal, true, 16384, 11},
        {2, true, 16384, 3},                       {23, true, 16384, 3},                        {kGfxRendererOpenGLES20, true, 16384, 1},
        {kGfxRendererNull, true, 16384, 1},        {kGfxRendererOpenGLES3x, true, 0, 1},        {kGfxRendererOpenGLES3x, false, 16384, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "renderer " << c.renderer << ", instancing " << c.instancing << ", size " << c.maxSize);
        RecordingGfxDevice device;
        device.SetRendererForTests(c.renderer);
        caps.Caps().hasInstancing = c.instancing;
        caps.Caps().maxConstantBufferSize = c.maxSize;
        GfxDeviceScope scope(device);
        UpdateInstancingOptions();
        EXPECT_EQ(GetInstancingOptions(), c.options);
        EXPECT_EQ(GetInstancingOptionsBit0(), c.options & 1u);
        // Metal's 11 does not count as runtime sized, although it too goes beyond 3.
        EXPECT_EQ(InstancingUsesRuntimeArraySize(), c.options == 7u);
    }
    // This test has no fixture to reset the global options for it.
    SetInstancingOptions(0);
}

// Both keyword bits are cleared first, then type 1 sets bit 25 and type 2 sets bit 26; types 0 and
// 3 set neither.
TEST(InstancingRenderTypeBits, MarkOneOfTheTwoInstancingKeywords)
{
    const uint64_t both = (uint64_t(1) << 25) | (uint64_t(1) << 26);
    // Bits at both ends of the word, some above bit 31, show that the rest passes through in full
    // 64-bit width.
    const uint64_t other = 0xF0000000F0F0F0F0ull & ~both;
    EXPECT_EQ(SetRenderTypeBits(other | both, 1), other | uint64_t(1) << 25);
    EXPECT_EQ(SetRenderTypeBits(other | both, 2), other | uint64_t(1) << 26);
    EXPECT_EQ(SetRenderTypeBits(other | both, 3), other);
    EXPECT_EQ(SetRenderTypeBits(other, 0), other);
    EXPECT_EQ(ReturnArgument(other | both), other | both);
}
}
