// Subprograms made from stored subprograms: the device filters (tier, requirements, program type
// per renderer, texture and random-write limits), the parameters with their constant buffers,
// the vertex channels from file data, the blob record lookup, and the GPU program made once, on
// first use, also when two threads ask for it together.
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Tessik/SerializedSubProgram.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"

using Tessik::SubProgram;

namespace
{
struct SubProgramDeleter
{
    void operator()(SubProgram* subProgram) const
    {
        SubProgram* p = subProgram;
        ZELKO_DELETE(p, kMemShader);
    }
};
typedef std::unique_ptr<SubProgram, SubProgramDeleter> SubProgramPtr;

SubProgramPtr Create(const SerializedSubProgram& sp, SubProgram::UsedPropertyList* used = nullptr)
{
    return SubProgramPtr(SubProgram::CreateFromSerialized(sp, used, nullptr));
}

TextureParameter NamedTexture(const char* name, int index)
{
    TextureParameter p;
    p.m_Name = name;
    p.m_Index = index;
    return p;
}

class SubProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device.SetCreatesRecordedPrograms(true);
        m_Device.SetRendererForTests(kGfxRendererNull);
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
};
}

TEST_F(SubProgramTest, TiersAndRequirementsChooseTheVariantsOfThisDevice)
{
    struct Case
    {
        int tier;
        int activeTier;
        uint32_t requirements;
        uint32_t supported;
        bool made;
    };
    const Case cases[] = {
        {3, 0, 0, 0, true}, {3, 2, 0, 0, true},  {0, 0, 0, 0, true}, {0, 1, 0, 0, false},
        {2, 2, 0, 0, true}, {-1, 2, 0, 0, false}, {3, 2, 4, 4, true}, {3, 2, 6, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tier " << c.tier << " on " << c.activeTier << ", requirements " << c.requirements);
        m_Caps.Caps().graphicsTier = c.activeTier;
        m_Caps.Caps().supportedShaderRequirements = c.supported;
        SerializedSubProgram sp;
        sp.m_ShaderHardwareTier = c.tier;
        sp.m_ShaderRequirements = int32_t(c.requirements);
        EXPECT_EQ(Create(sp) != nullptr, c.made);
    }
}

TEST_F(SubProgramTest, ProgramTypesAreUsableByRenderer)
{
    m_Caps.Caps().glslProgramTypeCount = 1;
    m_Caps.Caps().glslProgramTypes[0] = 5;
    struct Case
    {
        int renderer;
        int type;
        bool usable;
    };
    const Case cases[] = {
        {kGfxRendererNull, 5, true},         {kGfxRendererNull, 13, true},      {kGfxRendererOpenGLES3x, 5, true},
        {kGfxRendererOpenGLES3x, 6, false},  {kGfxRendererMetal, 5, false},     {kGfxRendererOpenGLESExtra, 5, true},
        {kGfxRendererMetal, 23, true},       {kGfxRendererOpenGLES3x, 23, false}, {kGfxRendererMetal, 18, false},
        {kGfxRendererMetal, 13, false},      {kGfxRendererMetal, 1, false},     {kGfxRendererMetal, 25, false},
        {kGfxRendererMetal, 0, true},        {kGfxRendererOpenGLES3x, 26, true},
    };
    for (const Case& c : cases)
    {
        m_Device.SetRendererForTests(c.renderer);
        EXPECT_EQ(Tessik::IsGpuProgramTypeUsable(c.type), c.usable) << "renderer " << c.renderer << " type " << c.type;
    }
}

// Constant buffers are recorded with their size rounded up to 16 and their binding; the special
// buffers get their kind on Metal only when the size matches, with a warning when it does not.
TEST_F(SubProgramTest, ConstantBuffersAreRoundedAndSpecialBuffersKnownByNameAndSize)
{
    struct Case
    {
        int renderer;
        const char* name;
        int size;
        uint32_t recorded;
        int kind;
        bool warns;
    };
    const Case cases[] = {
        {kGfxRendererMetal, "ZelkoStereoGlobals", 1088, 1088, 2, false},
        {kGfxRendererOpenGLES3x, "ZelkoStereoGlobals", 1088, 1088, 0, false},
        {kGfxRendererMetal, "ZelkoStereoGlobals", 1024, 1024, 0, true},
        {kGfxRendererMetal, "ZelkoDrawCallInfo", 10, 16, 2, false},
        {kGfxRendererOpenGLES3x, "ZelkoInstancingProps", 20, 32, 1, false},
        {kGfxRendererNull, "Globals", 20, 32, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " of " << c.size << " on " << c.renderer);
        m_Device.SetRendererForTests(c.renderer);
        SerializedSubProgram sp;
        ConstantBuffer cb;
        cb.m_Name = c.name;
        cb.m_Size = c.size;
        VectorParameter member;
        member.m_Name = "_Tint";
        member.m_Dim = 4;
        cb.m_VectorParams.push_back(member);
        sp.m_ConstantBuffers.push_back(cb);
        BufferBinding binding;
        binding.m_Name = c.name;
        binding.m_Index = 3;
        sp.m_ConstantBufferBindings.push_back(binding);
        LogCapture log;
        SubProgram::UsedPropertyList used;
        SubProgramPtr made = Create(sp, &used);
        ASSERT_NE(made, nullptr);
        const std::vector<ConstantBufferParam>& buffers = made->GetParameters().GetConstantBuffers();
        ASSERT_EQ(buffers.size(), 1u);
        EXPECT_EQ(buffers[0].size, c.recorded);
        EXPECT_EQ(buffers[0].kind, c.kind);
        EXPECT_EQ(buffers[0].bindIndex, 3);
        EXPECT_EQ(CountOccurrences(log.Text(), "Stereo rendering may not work."), c.warns ? 1 : 0);
        EXPECT_EQ(used.size(), 1u) << "the member's property is recorded for the pass";
    }
}

// A variant over the device's texture or random-write limit is left out, with its warning
// logged once however often it is met.
TEST_F(SubProgramTest, VariantsOverTheDeviceLimitsAreLeftOutWithOneWarning)
{
    ClearLogOnceMessages();
    m_Caps.Caps().maxTextureUnits = 1;
    m_Caps.Caps().maxRandomWriteTargets = 0;
    SerializedSubProgram textures;
    textures.m_TextureParams = {NamedTexture("_A", 0), NamedTexture("_B", 1)};
    SerializedSubProgram writes;
    UAVParameter uav;
    uav.m_Name = "_Out";
    writes.m_UAVParams.push_back(uav);
    LogCapture log;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Create(textures), nullptr);
        EXPECT_EQ(Create(writes), nullptr);
    }
    EXPECT_EQ(log.Text(),
              "Shader '<unknown shader>' uses 2 texture parameters, more than the 1 supported by the current graphics device.\n"
              "Shader '<unknown shader>' uses 1 random write textures, more than the 0 supported by the current graphics device.\n");
    m_Caps.Caps().maxTextureUnits = 2;
    EXPECT_NE(Create(textures), nullptr);
    ClearLogOnceMessages();
}

// Channel sources come from files: those outside the fourteen inputs bind nothing and set no
// mask bit; targets 13 to 28 are texture coordinates 0 to 15.
TEST_F(SubProgramTest, ChannelSourcesOutsideTheInputsWriteNothing)
{
    m_Device.SetRendererForTests(2);
    SerializedSubProgram sp;
    const ShaderBindChannel channels[] = {{0, 0}, {3, 13}, {13, 28}, {14, 14}, {-1, 15}, {-5, 16}, {127, 17}, {5, -1}, {6, 29}};
    for (const ShaderBindChannel& channel : channels)
        sp.m_Channels.m_Channels.push_back(channel);
    sp.m_Channels.m_SourceMap = 0x7FFF;
    SubProgramPtr made = Create(sp);
    ASSERT_NE(made, nullptr);
    const int32_t expected[kVertexInputChannelCount] = {-1, -1, -1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, 15};
    for (int i = 0; i < kVertexInputChannelCount; ++i)
        EXPECT_EQ(made->GetTexCoordTargets()[i], expected[i]) << "channel " << i;
    EXPECT_EQ(made->GetVertexInputMask(), (1 << 0) | (1 << 3) | (1 << 13) | (1 << 6));

    m_Device.SetRendererForTests(kGfxRendererOpenGLES3x);
    SubProgramPtr fromMap = Create(sp);
    ASSERT_NE(fromMap, nullptr);
    EXPECT_EQ(fromMap->GetVertexInputMask(), 0x7FFF) << "other renderers take the stored source map";
}

// A record index the blob does not hold: silent on the null device, a warning elsewhere; either
// way the variant is made without code.
TEST_F(SubProgramTest, AMissingRecordMakesTheVariantWithoutCode)
{
    SerializedSubProgram sp;
    sp.m_BlobIndex = 7;
    for (int renderer : {int(kGfxRendererNull), int(kGfxRendererMetal)})
    {
        m_Device.SetRendererForTests(renderer);
        LogCapture log;
        SubProgramPtr made = Create(sp);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->GetCode().empty());
        EXPECT_EQ(log.Text(), renderer == kGfxRendererNull ? "" : "Failed to find expected binary shader data in '<unknown shader>'.\n");
        made->EnsureGpuProgram();
        EXPECT_NE(made->GetGpuProgram(), nullptr) << "the device is handed empty code";
    }
}

// The GPU program is made on first use only, once, and the code goes once it exists; two
// threads asking at the same moment leave one program.
TEST_F(SubProgramTest, TheGpuProgramIsMadeLazilyOnceAlsoWhenTwoThreadsRace)
{
    const char code[] = "void main() {}";
    for (int round = 0; round < 20; ++round)
    {
        const int before = m_Device.GetCreatedProgramCount();
        SubProgramPtr made(ZELKO_NEW(SubProgram, kMemShader)(ShaderKeywordSet(), 0, reinterpret_cast<const uint8_t*>(code), sizeof(code) - 1,
                                                             "Test/Lazy", nullptr, 0));
        EXPECT_EQ(made->GetGpuProgram(), nullptr);
        GpuProgram* seen[2] = {};
        std::thread first([&] {
            made->EnsureGpuProgram();
            seen[0] = made->GetGpuProgram();
        });
        std::thread second([&] {
            made->EnsureGpuProgram();
            seen[1] = made->GetGpuProgram();
        });
        first.join();
        second.join();
        ASSERT_NE(seen[0], nullptr);
        EXPECT_EQ(seen[0], seen[1]);
        made->EnsureGpuProgram();
        EXPECT_EQ(m_Device.GetCreatedProgramCount(), before + 1);
        EXPECT_TRUE(made->GetCode().empty());
        EXPECT_TRUE(made->GetDebugName().empty());
    }
    EXPECT_EQ(m_Device.CountCalls("CreateGpuProgram"), 20);
    EXPECT_EQ(m_Device.FindCalls("CreateGpuProgram")[0].args, "0, void main() {}");
}
