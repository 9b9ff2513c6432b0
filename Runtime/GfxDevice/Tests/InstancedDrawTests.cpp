/*
 * Checks how instances are split into draws, from a node list and from the property sheet of a
 * draw call. Layout declares a buffer whose array size limits a chunk, Nodes makes one instance
 * per mesh number, and Draw hands both to InstancedDrawNodes with callbacks that identify meshes,
 * prepare them and collect job fences. The recording device then supplies the draws, uploads and
 * shader properties to compare. Instancing options are global, so tests that need runtime-sized
 * buffers set the caps and renderer, update the options and only then call Layout; TearDown clears
 * the options again.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/InstanceBufferFill.h"
#include "Runtime/GfxDevice/InstancedDraws.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The mesh of a test node: its instance ID, read through the list's identity reader.
int32_t MeshOf(const RenderNode& node)
{
    return node.instanceID;
}

// Prepares every mesh but 99, whose draw range names the mesh in its first index byte.
int s_Prepares = 0;
bool Prepare(const RenderNode& node, uint32_t, uint32_t subMesh, MeshBuffers&, DrawBuffersRange& range)
{
    // Counted before the result is known, so failed prepares are included in the tests' totals.
    ++s_Prepares;
    range.topology = 0;
    // Mesh 7 with submesh 0 gives 700, which lets a recorded draw be traced to its mesh.
    range.firstIndexByte = uint32_t(node.instanceID) * 100 + subMesh;
    range.indexCount = 6;
    // The range is filled in for mesh 99 as well, so a caller that ignored the result would show
    // up as a draw at 9900.
    return node.instanceID != 99;
}

void CollectFence(void* owner, const JobFence& fence)
{
    // owner must be the address of a vector of fences, as Draw passes it; the cast cannot check
    // this.
    static_cast<std::vector<JobFence>*>(owner)->push_back(fence);
}

class InstancedDraws : public ::testing::Test
{
protected:
    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    GpuProgramParameters m_Program;
    InstancingProps m_Props;
    std::vector<RenderNode> m_Nodes;
    std::vector<Vector4f> m_Items;
    std::vector<JobFence> m_Fences;

    void SetUp() override { s_Prepares = 0; }
    void TearDown() override { SetInstancingOptions(0); }

    // World matrices and a colour per instance, arrays of arraySize.
    void Layout(int arraySize)
    {
        // One element is 80 bytes: a 64-byte world matrix followed by a 16-byte colour.
        const int cb = m_Program.AddConstantBuffer("ZelkoInstancing_Draw", uint32_t(80 * arraySize), 0, 1);
        const int s = m_Program.AddStruct(cb, "DrawArray", 0, 80, arraySize);
        m_Program.AddValueParam("zelko_ObjectToWorldArray", 0, 1, 0, 4, 4, cb, s, 0, nullptr);
        m_Program.AddValueParam("_Color", 64, 1, 0, 1, 4, cb, s, 0, nullptr);
        const GpuProgramParameters* programs[6] = {&m_Program, nullptr, nullptr, nullptr, nullptr, nullptr};
        m_Props.InitFromPrograms(programs);
    }
    // One node per instance, of the given meshes; the item's submesh is 0.
    void Nodes(const std::vector<int>& meshes)
    {
        m_Nodes.assign(meshes.size(), RenderNode());
        m_Items.assign(meshes.size(), Vector4f());
        for (size_t i = 0; i < meshes.size(); ++i)
        {
            m_Nodes[i].instanceID = meshes[i];
            m_Nodes[i].worldMatrix.SetIdentity();
            // Instance i is moved by i along x, so a matrix found in an upload tells which
            // instance it belongs to.
            m_Nodes[i].worldMatrix[12] = float(i);
            BatchItem item;
            item.nodeIndex = uint32_t(i);
            memcpy(static_cast<void*>(&m_Items[i]), &item, sizeof(item));
        }
    }
    void Draw()
    {
        InstancedNodeList list;
        list.nodes = m_Nodes.data();
        list.instanceItems = m_Items.data();
        // Counted in vectors, which equals the number of instances because each item takes one
        // vector here.
        list.itemBlockCount = uint32_t(m_Items.size());
        list.meshIdentity = &MeshOf;
        list.addJobFence = &CollectFence;
        list.fenceOwner = &m_Fences;
        InstancedDrawNodes(m_Props, list, 1, &Prepare);
    }
    struct DrawSummary
    {
        uint32_t instances, baseInstance, firstIndexByte;
        bool operator==(const DrawSummary&) const = default;
    };
    std::vector<DrawSummary> Draws() const
    {
        std::vector<DrawSummary> out;
        for (const RecordingGfxDevice::BufferDraw& draw : m_Device.GetBufferDraws())
        {
            // The summary keeps the first range only, so a draw with several ranges has to fail
            // here and not pass unnoticed.
            EXPECT_EQ(draw.ranges.size(), 1u);
            out.push_back(DrawSummary{draw.ranges[0].instanceCount, draw.ranges[0].baseInstance, draw.ranges[0].firstIndexByte});
        }
        return out;
    }
};

TEST_F(InstancedDraws, ThreeHundredInstancesDrawInChunksOf128WithTheirFilledBlocks)
{
    Layout(128);
    ASSERT_EQ(m_Props.GetMaxInstances(), 128);
    Nodes(std::vector<int>(300, 7));
    Draw();
    // 300 splits into 128 + 128 + 44. The base instance is 0 each time because every chunk has its
    // own upload, indexed from its own start.
    EXPECT_EQ(Draws(), (std::vector<DrawSummary>{{128, 0, 700}, {128, 0, 700}, {44, 0, 700}}));
    EXPECT_EQ(s_Prepares, 1) << "the chunks after the first share its setup";
    EXPECT_EQ(m_Fences.size(), 3u);
    const std::vector<RecordingGfxDevice::ConstantBufferUpload>& uploads = m_Device.GetConstantBufferUploads();
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0].id, FastPropertyName::Make("ZelkoInstancing_Draw"));
    // Written as 127 full strides plus one 80-byte element: 10,240 bytes for a full chunk, and
    // 3,520 for the last one with 44.
    EXPECT_EQ(uploads[0].bytes.size(), 127u * 80u + 80u);
    EXPECT_EQ(uploads[2].bytes.size(), 43u * 80u + 80u);
    // Instance 256 + 5 is the sixth of the last chunk: its world matrix moves it by 261.
    float translation = 0;
    // Skips five 80-byte elements, then twelve floats, to reach the x translation: 256 + 5 = 261.
    memcpy(&translation, uploads[2].bytes.data() + 5 * 80 + 12 * 4, 4);
    EXPECT_EQ(translation, 261.0f);
    // Each draw carries its chunk offset + 0.5 to the shader.
    const int baseName = GetBaseInstanceIDName();
    int draws = 0;
    for (const RecordingGfxDevice::PropertyValues& values : m_Device.GetShaderPropertyCalls())
        if (values.count(baseName) != 0)
        {
            EXPECT_EQ(values.at(baseName)[0], 0.5f);
            ++draws;
        }
    EXPECT_EQ(draws, 3);
}

TEST_F(InstancedDraws, GroupsFollowMeshesAndChunksAndSkipWhatFailsToPrepare)
{
    struct Case
    {
        const char* name;
        int arraySize;
        std::vector<int> meshes;
        std::vector<DrawSummary> draws;
        int prepares;
        int chunks;
    };
    // In the third case chunks hold four instances: mesh 2 gets one draw at base 3 and two at base
    // 0 of the next chunk, still with one prepare. In the fourth they hold two: mesh 99 fills the
    // first chunk and opens the second, where its failure is remembered without another prepare,
    // and mesh 1 draws at base 1. Both chunks still produce a fence, even though the first draws
    // nothing.
    const Case cases[] = {
        {"alternating meshes: ten groups in one chunk", 128, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2},
         {{1, 0, 100}, {1, 1, 200}, {1, 2, 100}, {1, 3, 200}, {1, 4, 100}, {1, 5, 200}, {1, 6, 100}, {1, 7, 200}, {1, 8, 100}, {1, 9, 200}},
         10, 1},
        {"runs of one mesh", 128, {1, 1, 1, 2, 2}, {{3, 0, 100}, {2, 3, 200}}, 2, 1},
        {"a group across a chunk boundary", 4, {1, 1, 1, 2, 2, 2}, {{3, 0, 100}, {1, 3, 200}, {2, 0, 200}}, 2, 2},
        {"a failed prepare is not drawn, nor its next chunk", 2, {99, 99, 99, 1}, {{1, 1, 100}}, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Layout adds to m_Program, so without a fresh program and properties the buffers of
        // earlier cases would remain in this one.
        m_Props = InstancingProps();
        m_Program = GpuProgramParameters();
        m_Device.ClearRecords();
        m_Fences.clear();
        s_Prepares = 0;
        Layout(c.arraySize);
        Nodes(c.meshes);
        Draw();
        EXPECT_EQ(Draws(), c.draws);
        EXPECT_EQ(s_Prepares, c.prepares);
        EXPECT_EQ(int(m_Fences.size()), c.chunks);
    }
}

TEST_F(InstancedDraws, RuntimeSizedBuffersServeTheDeclaredOnesWithARoundedArraySize)
{
    // UpdateInstancingOptions works from the caps and the renderer, and Layout builds the
    // properties under the options then in force, so this order matters.
    m_Caps.Caps().hasInstancing = true;
    m_Caps.Caps().maxConstantBufferSize = 65536;
    m_Device.SetRendererForTests(kGfxRendererOpenGLES3x);
    UpdateInstancingOptions();
    ASSERT_EQ(GetInstancingOptions(), 7u);
    Layout(2);
    ASSERT_TRUE(m_Props.IsRuntimeSized());
    // 65,472 / 80 is rounded down to 818 instances, although the layout declares an array of 2.
    EXPECT_EQ(m_Props.GetMaxInstances(), (65536 - 64) / 80);
    Nodes(std::vector<int>(40, 3));
    Draw();
    // All 40 instances fit in one draw; with the declared array of 2 they would need twenty
    // chunks.
    EXPECT_EQ(Draws(), (std::vector<DrawSummary>{{40, 0, 300}}));
    const std::vector<RecordingGfxDevice::Call> mappings = m_Device.FindCalls("SetInstancingConstantBuffers");
    ASSERT_EQ(mappings.size(), 2u);
    // 64 instances of 80 bytes rounded up to 2,048, served for the 160 declared; then restored.
    EXPECT_EQ(mappings[0].args, "160, 6144;1, 64");
    EXPECT_EQ(mappings[1].args, "160, 160;1, 0");
    ASSERT_EQ(m_Device.GetConstantBufferUploads().size(), 1u);
    // The upload holds the 40 filled instances, 3,200 bytes, and not the rounded 6,144.
    EXPECT_EQ(m_Device.GetConstantBufferUploads()[0].bytes.size(), 40u * 80u) << "the fill's bytes are uploaded";
}

TEST_F(InstancedDraws, ALayoutWithoutRoomForOneInstanceDrawsNothingAndSaysSoOnce)
{
    m_Caps.Caps().hasInstancing = true;
    m_Caps.Caps().maxConstantBufferSize = 64;
    m_Device.SetRendererForTests(kGfxRendererOpenGLES3x);
    UpdateInstancingOptions();
    Layout(2);
    ASSERT_EQ(m_Props.GetMaxInstances(), 0) << "(64 - 64) / 80";
    Nodes(std::vector<int>(5, 3));
    LogCapture log;
    // Drawn twice so that the single log entry below shows that the message is not repeated.
    Draw();
    Draw();
    EXPECT_TRUE(m_Device.GetBufferDraws().empty());
    EXPECT_EQ(s_Prepares, 0);
    EXPECT_TRUE(m_Device.GetConstantBufferUploads().empty());
    EXPECT_EQ(log.Entries().size(), 1u);
}
}

namespace
{
// Adds what InstancedDrawAPI needs beyond the node-list fixture: buffers, a draw range, and probe
// arguments on which Setup is not called.
class InstancedDrawCalls : public InstancedDraws
{
protected:
    MeshBuffers m_Buffers;
    DrawBuffersRange m_Range;
    Instancing::DrawAPIArgs m_NoProbes;

    void LayoutWithPerDrawValue(int arraySize)
    {
        // Added outside the instancing array, so it is a value per draw and not per instance. It
        // must precede Layout, which builds the properties from m_Program.
        m_Program.AddVectorParam("_PerDraw", 0, 1, 0, 4, -1, -1, nullptr);
        Layout(arraySize);
    }
};

TEST_F(InstancedDrawCalls, OneDrawPerChunkOfTheCallSheetsMatrices)
{
    LayoutWithPerDrawValue(128);
    ShaderPropertySheet* call = new ShaderPropertySheet();
    std::vector<Matrix4x4f> matrices(300);
    for (size_t i = 0; i < matrices.size(); ++i)
    {
        matrices[i].SetIdentity();
        matrices[i][12] = float(i);
    }
    call->SetArray(FastPropertyName(FastPropertyName::Make("zelko_ObjectToWorldArray")), kShaderPropMatrix, matrices.data(), 300);
    call->SetVector(FastPropertyName(FastPropertyName::Make("_Color")), Vector4f(1, 0, 0, 1), 0);
    call->SetVector(FastPropertyName(FastPropertyName::Make("_PerDraw")), Vector4f(4, 3, 2, 1), 0);
    call->SetVector(FastPropertyName(FastPropertyName::Make("_Unused")), Vector4f(5, 5, 5, 5), 0);
    call->SetTextureWithID(FastPropertyName(FastPropertyName::Make("_MainTex")), 77, 2, 0);
    m_Range.indexCount = 6;
    // No instance count is passed: it comes from the 300 matrices in the sheet, which again make
    // 128 + 128 + 44.
    InstancedDrawAPI(m_Props, call, m_NoProbes, m_Buffers, m_Range);
    call->Release();

    ASSERT_EQ(m_Device.GetBufferDraws().size(), 3u);
    EXPECT_EQ(m_Device.GetBufferDraws()[0].ranges[0].instanceCount, 128u);
    EXPECT_EQ(m_Device.GetBufferDraws()[2].ranges[0].instanceCount, 44u);
    EXPECT_EQ(m_Device.GetBufferDraws()[2].ranges[0].indexCount, 6u);
    const std::vector<RecordingGfxDevice::ConstantBufferUpload>& uploads = m_Device.GetConstantBufferUploads();
    ASSERT_EQ(uploads.size(), 3u);
    float translation = 0, red = 0;
    memcpy(&translation, uploads[2].bytes.data() + 5 * 80 + 12 * 4, 4);
    // The colour follows the 64-byte matrix within the element: 5 * 80 + 64 = byte 464.
    memcpy(&red, uploads[2].bytes.data() + 5 * 80 + 64, 4);
    EXPECT_EQ(translation, 261.0f) << "the draw-API fill reads the instance's own element";
    EXPECT_EQ(red, 0.0f) << "a single colour is not an array for 300 instances: element 0 only";

    // The per-draw sheet: the base instance, the value the pass reads per draw and the texture.
    ASSERT_EQ(m_Device.GetShaderPropertyCalls().size(), 1u);
    const RecordingGfxDevice::PropertyValues& values = m_Device.GetShaderPropertyCalls()[0];
    EXPECT_EQ(values.count(GetBaseInstanceIDName()), 1u);
    ASSERT_EQ(values.count(FastPropertyName::Make("_PerDraw")), 1u);
    EXPECT_EQ(values.at(FastPropertyName::Make("_PerDraw"))[0], 4.0f);
    EXPECT_EQ(values.count(FastPropertyName::Make("_Color")), 0u) << "a per-instance value is not applied per draw";
    EXPECT_EQ(values.count(FastPropertyName::Make("_Unused")), 0u);
}

TEST_F(InstancedDrawCalls, ACallSheetWithoutMatricesDrawsNothing)
{
    Layout(128);
    ShaderPropertySheet* call = new ShaderPropertySheet();
    // The colour alone gives no instance count; without the matrix array there is nothing to fill
    // or draw.
    call->SetVector(FastPropertyName(FastPropertyName::Make("_Color")), Vector4f(1, 0, 0, 1), 0);
    InstancedDrawAPI(m_Props, call, m_NoProbes, m_Buffers, m_Range);
    call->Release();
    EXPECT_TRUE(m_Device.GetBufferDraws().empty());
    EXPECT_TRUE(m_Device.GetConstantBufferUploads().empty());
}

TEST_F(InstancedDrawCalls, ProceduralInstancingFillsInstanceZeroOnlyInRuntimeSizedMode)
{
    Layout(128);
    // With the options at 0 the buffer keeps its declared size, and nothing is prepared.
    EXPECT_FALSE(PrepareProceduralInstancing(m_Props));
    m_Props = InstancingProps();
    m_Program = GpuProgramParameters();
    m_Caps.Caps().hasInstancing = true;
    m_Caps.Caps().maxConstantBufferSize = 65536;
    m_Device.SetRendererForTests(kGfxRendererOpenGLES3x);
    UpdateInstancingOptions();
    Layout(2);
    ASSERT_TRUE(PrepareProceduralInstancing(m_Props));
    ASSERT_EQ(m_Device.GetConstantBufferUploads().size(), 1u);
    const std::vector<uint8_t>& bytes = m_Device.GetConstantBufferUploads()[0].bytes;
    // The upload covers the whole capacity, 817 * 80 + 80 = 65,440 bytes, but only the first 80
    // are given defined contents and checked below.
    EXPECT_EQ(bytes.size(), size_t(m_Props.GetMaxInstances() - 1) * 80u + 80u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 80), std::vector<uint8_t>(80, 0)) << "instance 0: zero matrix and colour";
}
}
