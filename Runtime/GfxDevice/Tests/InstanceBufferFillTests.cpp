/*
 * Checks how per-instance values are gathered and written, converted, into the memory of an
 * instancing buffer. A test describes a buffer with Layout, which must come first because it sets
 * the stride that Reserve, Floats and At use, then fills reserved bytes and reads them back by
 * instance and offset. Values come from one of two sources: render nodes with their item blocks,
 * or the property sheet of a draw call, each backed by the material and then by defaults. The last
 * test runs the same fill as jobs and compares the bytes with the direct result.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/InstanceBufferFill.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

using namespace Instancing;

namespace
{
FastPropertyName Name(const char* name)
{
    return FastPropertyName(FastPropertyName::Make(name));
}

struct Member
{
    const char* name;
    int offset;
    // The tests read type 0 back as 32-bit floats, 1 as 32-bit integers and 3 as 16-bit halves.
    int dataType;
    int rows;
    int columns;
};

// A layout of one instancing buffer with one struct array of the members, and the buffer's bytes
// for count instances (0xEE where nothing was written).
class InstanceFill : public ::testing::Test
{
protected:
    GpuProgramParameters m_Program;
    InstancingProps m_Props;
    std::vector<uint8_t> m_Bytes;
    int m_Stride = 0;

    // Builds the properties from a single program. The buffer and struct indices returned here tie
    // each member to the struct array, so both must exist before the members are added.
    void Layout(int stride, const std::vector<Member>& members, int arraySize = 128)
    {
        const int cb = m_Program.AddConstantBuffer("ZelkoInstancing_Test", uint32_t(stride * arraySize), 0, 1);
        const int s = m_Program.AddStruct(cb, "TestArray", 0, stride, arraySize);
        for (const Member& m : members)
            m_Program.AddValueParam(m.name, m.offset, 1, m.dataType, m.rows, m.columns, cb, s, 0, nullptr);
        const GpuProgramParameters* programs[1] = {&m_Program};
        m_Props.Build(programs, 1);
        m_Stride = stride;
    }
    // The result points into m_Props, so it is good only until the next Layout or change of
    // m_Props.
    FillLayout Fill() const { return FillLayout{m_Props.GetProperties().data(), uint32_t(m_Props.GetProperties().size()), m_Props.GetBlockMask()}; }
    void* Reserve(uint32_t count)
    {
        // The pattern is laid down anew on each call, so a byte the fill skips reads back as 0xEE
        // and not as a plausible zero. A pointer from an earlier Reserve may dangle afterwards.
        m_Bytes.assign(size_t(count) * size_t(m_Stride), 0xEE);
        return m_Bytes.data();
    }
    std::vector<float> Floats(uint32_t instance, int offset, int count) const
    {
        std::vector<float> out(static_cast<size_t>(count));
        // The value starts at instance * stride + offset: with a stride of 256, offset 128 of
        // instance 2 is byte 640.
        memcpy(out.data(), m_Bytes.data() + size_t(instance) * size_t(m_Stride) + size_t(offset), size_t(count) * 4);
        return out;
    }
    template<class T>
    T At(uint32_t instance, int offset) const
    {
        T value;
        memcpy(&value, m_Bytes.data() + size_t(instance) * size_t(m_Stride) + size_t(offset), sizeof(T));
        return value;
    }
};

// Render-loop instances: one item block each (a BatchItem) or more, nodes by index.
struct Instances
{
    std::vector<RenderNode> nodes;
    std::vector<Vector4f> items;
    RenderLoopArgs args;

    Instances(int count, uint32_t itemStride = 1) : nodes(size_t(count)), items(size_t(count) * itemStride)
    {
        for (int i = 0; i < count; ++i)
        {
            nodes[size_t(i)].worldMatrix.SetIdentity();
            BatchItem item;
            item.nodeIndex = uint32_t(i);
            // The item is stored as raw bytes in the first vector of its block; with a larger
            // stride the vectors after it are free for per-instance data.
            memcpy(static_cast<void*>(&items[size_t(i) * itemStride]), &item, sizeof(item));
        }
        args.itemStride = itemStride;
        Refresh();
    }
    // args holds raw pointers into both vectors, so this must run again after either one
    // reallocates.
    void Refresh()
    {
        args.instanceItems = items.data();
        args.nodes = nodes.data();
    }
};

TEST_F(InstanceFill, OrdinaryValuesComeFromEachRenderersBlockOrTheMaterial)
{
    Layout(16, {{"_Color", 0, 0, 1, 4}});
    ShaderPropertySheet material;
    material.SetVector(Name("_Color"), Vector4f(0, 0, 1, 1), 0);
    ShaderPropertySheet own;
    own.SetVector(Name("_Color"), Vector4f(1, 0, 0, 1), 0);
    // A copy shares its source's layout, so one lookup serves the run of both.
    ShaderPropertySheet copy(kMemShader, own);
    copy.SetVector(Name("_Color"), Vector4f(0, 1, 0, 1), 0);
    ShaderPropertySheet other;
    other.SetFloat(Name("_Unrelated"), 0, 3.0f);

    Instances instances(5);
    // Covers a run of two sheets with one layout, a node without a sheet, a sheet that lacks the
    // property, and a return to the first sheet. A lookup wrongly kept from the previous node
    // would show up in one of the last three.
    ShaderPropertySheet* sheets[5] = {&own, &copy, nullptr, &other, &own};
    for (int i = 0; i < 5; ++i)
        if (sheets[i] != nullptr)
        {
            instances.nodes[size_t(i)].customPropertyCount = 1;
            instances.nodes[size_t(i)].customProperties = sheets[i];
        }
    void* buffers[1] = {Reserve(5)};
    FillInstanceBuffers(Fill(), buffers, 0, 5, &material, instances.args);
    EXPECT_EQ(Floats(0, 0, 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(Floats(1, 0, 4), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(Floats(2, 0, 4), (std::vector<float>{0, 0, 1, 1})) << "no block: the material's colour";
    EXPECT_EQ(Floats(3, 0, 4), (std::vector<float>{0, 0, 1, 1})) << "a block without the colour: the material's";
    EXPECT_EQ(Floats(4, 0, 4), (std::vector<float>{1, 0, 0, 1}));

    // The buffer still holds the first fill's colours, so the zeros below must have been written
    // by this call.
    FillInstanceBuffers(Fill(), buffers, 0, 5, nullptr, instances.args);
    EXPECT_EQ(Floats(2, 0, 4), (std::vector<float>{0, 0, 0, 0})) << "found nowhere: zeros";
}

TEST_F(InstanceFill, ValuesAreConvertedToTheElementClass)
{
    // float4 as halves, a truncated integer pair, float3 from a vector, a float scalar, a
    // five-component vector the fill cannot take, and the fade pair as halves, which it does not take.
    Layout(64, {{"_Half", 0, 3, 1, 4},
                {"_Int", 8, 1, 1, 2},
                {"_Float3", 16, 0, 1, 3},
                {"_Scalar", 28, 0, 1, 1},
                {"_Five", 32, 0, 1, 5},
                {"zelko_LODFadeArray", 52, 3, 1, 2}});
    ShaderPropertySheet material;
    // 1.00048828125 is 1 + 2^-11, halfway between the halves 0x3C00 and 0x3C01. 65520 lies halfway
    // between the largest finite half, 65504, and 65536. 1e-9 is far below the smallest denormal,
    // about 6e-8.
    material.SetVector(Name("_Half"), Vector4f(1.00048828125f, -1.00048828125f, 65520.0f, 1e-9f), 0);
    material.SetVector(Name("_Int"), Vector4f(2.9f, -2.9f, 0, 0), 0);
    material.SetVector(Name("_Float3"), Vector4f(1, 2, 3, 4), 0);
    material.SetFloat(Name("_Scalar"), 0, 0.25f);
    Instances instances(2);
    void* buffers[1] = {Reserve(2)};
    LogCapture log;
    FillInstanceBuffers(Fill(), buffers, 0, 2, &material, instances.args);
    for (uint32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(At<uint16_t>(i, 0), 0x3C01) << "a tie goes away from zero";
        EXPECT_EQ(At<uint16_t>(i, 2), 0xBC01);
        EXPECT_EQ(At<uint16_t>(i, 4), 0x7C00) << "overflow to infinity";
        EXPECT_EQ(At<uint16_t>(i, 6), 0x0000) << "below the denormals: zero";
        EXPECT_EQ(At<int32_t>(i, 8), 2);
        EXPECT_EQ(At<int32_t>(i, 12), -2);
        // _Float3 covers bytes 16 to 27 and _Scalar follows at 28, so one read of four floats also
        // shows that the vector's fourth component, 4, did not spill over.
        EXPECT_EQ(Floats(i, 16, 4), (std::vector<float>{1, 2, 3, 0.25f}));
        EXPECT_EQ(At<uint32_t>(i, 32), 0xEEEEEEEEu) << "the five-component value is left undefined";
        EXPECT_EQ(At<uint32_t>(i, 52), 0xEEEEEEEEu);
    }
    EXPECT_NE(log.Text().find("Instancing: Ignore property '_Five' because the data type is not supported. Values are undefined."), std::string::npos);
    // The message names the property without the Array suffix that the layout declares.
    EXPECT_NE(log.Text().find("Instancing: Unhandled property 'zelko_LODFade'. Values are undefined."), std::string::npos);
}

TEST_F(InstanceFill, RenderLoopBuiltinsComeFromTheNodesAndTheItemBlocks)
{
    Layout(256, {{"zelko_LODFadeArray", 0, 0, 1, 2},
                 {"zelko_SHArArray", 16, 0, 1, 4},
                 {"zelko_SHAgArray", 32, 0, 1, 4},
                 {"zelko_SHAbArray", 48, 0, 1, 4},
                 {"zelko_SHCArray", 64, 0, 1, 4},
                 {"zelko_ProbesOcclusionArray", 80, 0, 1, 4},
                 {"zelko_LightmapSTArray", 96, 0, 1, 4},
                 {"zelko_DynamicLightmapSTArray", 112, 0, 1, 4},
                 {"zelko_ObjectToWorldArray", 128, 0, 4, 4},
                 {"zelko_WorldToObjectArray", 192, 0, 4, 4}});
    // Ten properties set just three bits: the SH vectors share one, the two lightmap vectors
    // another. The fade, the occlusion and the inverse matrix add none.
    EXPECT_EQ(m_Props.GetBlockMask(), (1u << kInstancedSHAr) | (1u << kInstancedLightmapST) | (1u << kInstancedObjectToWorld));
    // Item: the batch item, 7 probe vectors, the occlusion, two lightmap vectors.
    Instances instances(3, 11);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Vector b of instance i is (i, b, b + 0.5, -1), so a value read back names both the
        // instance and the vector it came from.
        for (uint32_t b = 1; b < 11; ++b)
            instances.items[i * 11 + b] = Vector4f(float(i), float(b), float(b) + 0.5f, -1.0f);
        // Instance 1 fades with the opposite sign, yet both instances are expected to read 0.53
        // and 0.5: the sign does not reach the buffer.
        instances.nodes[i].lodFade = i == 1 ? -0.53f : 0.53f;
        instances.nodes[i].worldMatrix.SetIdentity();
        instances.nodes[i].worldMatrix[0] = 2.0f;
        instances.nodes[i].worldMatrix[12] = float(i) + 1.0f;
    }
    // Offsets count vectors from the start of an instance's item: probes at 1 to 7, occlusion at
    // 8, lightmaps at 9 and 10.
    instances.args.shOffset = 1;
    instances.args.occlusionOffset = 8;
    instances.args.lightmapOffset = 9;
    void* buffers[1] = {Reserve(3)};
    // Starts at instance 1 and takes two, while the output begins at slot 0: instances 1 and 2
    // land in slots 0 and 1.
    FillInstanceBuffers(Fill(), buffers, 1, 2, nullptr, instances.args);
    EXPECT_EQ(At<uint32_t>(2, 0), 0xEEEEEEEEu) << "only the chunk's instances are written, from the block start";
    // Chunk instance 0 is instance 1.
    for (uint32_t k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        const float i = float(k + 1);
        EXPECT_FLOAT_EQ(Floats(k, 0, 2)[0], 0.53f);
        EXPECT_FLOAT_EQ(Floats(k, 0, 2)[1], 0.5f);
        EXPECT_EQ(Floats(k, 16, 4), (std::vector<float>{i, 1, 1.5f, -1}));
        EXPECT_EQ(Floats(k, 48, 4), (std::vector<float>{i, 3, 3.5f, -1}));
        // zelko_SHC is the seventh probe vector, 1 + 6 = 7. The layout leaves out the ones between
        // SHAb and SHC, so the position follows from the property and not from how many are
        // declared.
        EXPECT_EQ(Floats(k, 64, 4), (std::vector<float>{i, 7, 7.5f, -1})) << "zelko_SHC alone";
        EXPECT_EQ(Floats(k, 80, 4), (std::vector<float>{i, 8, 8.5f, -1}));
        EXPECT_EQ(Floats(k, 112, 4), (std::vector<float>{i, 10, 10.5f, -1}));
        const std::vector<float> world = Floats(k, 128, 16);
        EXPECT_EQ(world[0], 2.0f);
        EXPECT_EQ(world[12], i + 1.0f);
        const std::vector<float> inverse = Floats(k, 192, 16);
        // The inverse of a scale by 2 with translation t has scale 1/2 and translation -t/2; for
        // chunk instance 0, t is 2 and the result is -1.
        EXPECT_FLOAT_EQ(inverse[0], 0.5f);
        EXPECT_FLOAT_EQ(inverse[12], -(i + 1.0f) / 2.0f);
    }
}

TEST_F(InstanceFill, DrawAPIArraysShorterThanTheInstancesFallBackToTheMaterial)
{
    Layout(96, {{"_Color", 0, 0, 1, 4},
                {"zelko_SHArArray", 16, 0, 1, 4},
                {"zelko_SHCArray", 32, 0, 1, 4},
                {"zelko_ProbesOcclusionArray", 48, 0, 1, 4},
                {"_Fade", 80, 0, 1, 1}});
    ShaderPropertySheet material;
    material.SetVector(Name("_Color"), Vector4f(9, 9, 9, 9), 0);
    // The sheet is reference counted. The test drops its own reference after Setup while the fill
    // still reads the sheet through args, so args.Release has to wait until the last fill is done.
    ShaderPropertySheet* call = new ShaderPropertySheet();
    std::vector<Vector4f> colors, occlusions;
    for (int i = 0; i < 6; ++i)
        colors.push_back(Vector4f(float(i), 0, 0, 1));
    for (int i = 0; i < 4; ++i)
        occlusions.push_back(Vector4f(0.1f * float(i), 0.2f, 0.3f, 0.4f));
    call->SetArray(Name("_Color"), kShaderPropVector, colors.data(), 6);
    // Here the sheet's name has no Array suffix although the layout declares one; the matrix array
    // of the next test is stored with the suffix.
    call->SetArray(Name("zelko_ProbesOcclusion"), kShaderPropVector, occlusions.data(), 4);
    const Vector4f shA[3] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8), Vector4f(9, 10, 11, 12)};
    DrawAPIArgs args;
    args.Setup(call, shA, nullptr, nullptr, 0);
    call->Release();
    EXPECT_EQ(args.missingMask, (1u << 1) | (1u << 11) | (1u << 6));
    // Ten instances run past both arrays, six colours and four occlusions, so each fallback begins
    // at its own index.
    void* buffers[1] = {Reserve(10)};
    FillInstanceBuffers(Fill(), buffers, 0, 10, &material, args);
    for (uint32_t k = 0; k < 10; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(Floats(k, 0, 4), k < 6 ? (std::vector<float>{float(k), 0, 0, 1}) : (std::vector<float>{9, 9, 9, 9}));
        EXPECT_EQ(Floats(k, 16, 4), (std::vector<float>{1, 2, 3, 4})) << "given SH-A for every instance";
        // zelko_SHC from the sheet (absent: zeros), its w from channel 0 of the occlusion array.
        EXPECT_EQ(Floats(k, 32, 4), (std::vector<float>{0, 0, 0, k < 4 ? 0.1f * float(k) : 0.0f}));
        EXPECT_EQ(Floats(k, 48, 4), k < 4 ? (std::vector<float>{0.1f * float(k), 0.2f, 0.3f, 0.4f}) : (std::vector<float>{1, 1, 1, 1}))
            << "the occlusion default is ones";
        // _Fade is in neither the call sheet nor the material, so it is written as zero.
        EXPECT_EQ(Floats(k, 80, 1), (std::vector<float>{0}));
    }
    args.Release();
}

TEST_F(InstanceFill, DrawAPIMatricesComeFromTheCallSheetWithZerosPastItsEnd)
{
    Layout(128, {{"zelko_ObjectToWorldArray", 0, 0, 4, 4}, {"zelko_WorldToObjectArray", 64, 0, 4, 4}});
    ShaderPropertySheet* call = new ShaderPropertySheet();
    std::vector<Matrix4x4f> matrices(2);
    for (int i = 0; i < 2; ++i)
    {
        matrices[size_t(i)].SetIdentity();
        matrices[size_t(i)][13] = float(i + 1);
    }
    call->SetArray(Name("zelko_ObjectToWorldArray"), kShaderPropMatrix, matrices.data(), 2);
    DrawAPIArgs args;
    args.Setup(call, nullptr, nullptr, nullptr, -1);
    call->Release();
    void* buffers[1] = {Reserve(3)};
    FillInstanceBuffers(Fill(), buffers, 0, 3, nullptr, args);
    EXPECT_EQ(Floats(1, 0, 16)[13], 2.0f);
    // The sheet has no inverse matrices: this one is derived from the world matrix, whose y
    // translation of 2 becomes -2.
    EXPECT_EQ(Floats(1, 64, 16)[13], -2.0f);
    EXPECT_EQ(Floats(2, 0, 16), std::vector<float>(16, 0.0f));
    // Instance 2 has no world matrix, and its inverse is plain zeros too, not the inverse of a
    // default matrix.
    EXPECT_EQ(Floats(2, 64, 16), std::vector<float>(16, 0.0f));
    args.Release();
}

TEST_F(InstanceFill, JobsOnWorkerThreadsWriteWhatTheDirectFillWrites)
{
    Layout(144, {{"zelko_ObjectToWorldArray", 0, 0, 4, 4}, {"zelko_WorldToObjectArray", 64, 0, 4, 4}, {"_Color", 128, 0, 1, 4}}, 250);
    const uint32_t kCount = 1000;
    Instances instances(static_cast<int>(kCount));
    ShaderPropertySheet material;
    material.SetVector(Name("_Color"), Vector4f(0.25f, 0.5f, 0.75f, 1), 0);
    // ScheduleInstanceFill takes no material argument; the jobs find the sheet here, so it must
    // live until the fences are synced.
    m_Props.materialSheet = &material;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        Matrix4x4f& m = instances.nodes[i].worldMatrix;
        // The x scale runs from 1 to 7 and is never zero, so each matrix can be inverted.
        m[0] = 1.0f + float(i % 7);
        m[5] = 2.0f;
        m[12] = float(i);
        m[14] = -float(i) * 0.5f;
    }
    void* direct[1] = {Reserve(kCount)};
    FillInstanceBuffers(Fill(), direct, 0, kCount, &material, instances.args);
    // The direct fill writes all 1000 instances in one run, beyond the declared array of 250;
    // splitting into chunks is left to the caller.
    const std::vector<uint8_t> expected = m_Bytes;

    // Four chunks of 250, each its own job writing its own block.
    std::vector<std::vector<uint8_t>> blocks(4, std::vector<uint8_t>(250 * 144, 0xEE));
    JobFence fences[4];
    for (uint32_t c = 0; c < 4; ++c)
    {
        void* buffers[1] = {blocks[c].data()};
        ScheduleInstanceFill(m_Props, fences[c], buffers, c * 250, 250, instances.args);
    }
    // Waits for all jobs before the blocks are read, and before the sheet, nodes and items that
    // the jobs use go out of scope.
    for (JobFence& fence : fences)
        SyncFence(fence);
    for (uint32_t c = 0; c < 4; ++c)
        EXPECT_EQ(memcmp(blocks[c].data(), expected.data() + size_t(c) * 250 * 144, blocks[c].size()), 0) << "chunk " << c;
}
}
