/*
 * Checks GPU skinning by transform feedback in two stages. The plain tests cover what needs no GL
 * context: the choice of method, the bone layout, the channel table and the generated shader text.
 * The tests on Mesa build a mesh and poses from formulas, queue skinning requests on the device,
 * map the destination buffer and compare it with a CPU version of the same arithmetic. Poses must
 * be uploaded before a request that uses them, and a request stays queued until one is made with
 * the last argument true or the queue is flushed. Sources, poses and destinations belong to the
 * device and are released before it goes.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/SkinningGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlslTestSupport.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Graphics/Mesh/GPUSkinPoseBuffer.h"
#include "Runtime/Graphics/Mesh/SkinVertexChannels.h"

// Transform-feedback skinning: the method a pose count gets from the limits, the bone layout, the
// skin declaration's channels, and skinned vertices on Mesa against a CPU skinning of the same
// mesh for each method and bone count.
using namespace glsltest;

// Uniforms are preferred, then a uniform block, then a texture. With room for 82 poses in the
// uniforms, 80 stay there and 88 move to the block; 104 without uniform buffers go to the texture,
// and so do 344, since 344 * 48 = 16512 bytes exceed 16384.
TEST(TransformFeedbackSkinning, TheMethodFollowsThePoseCountAndTheLimits)
{
    struct Case
    {
        uint32_t poseCount;
        int uniformComponents;
        int blockSize;
        bool uniformBuffers;
        uint32_t method;
    };
    // (1024 / 4 - 10) / 3 = 82 poses fit the uniforms with room to spare; 16384 / 48 = 341 a block.
    const Case cases[] = {
        {32, 1024, 16384, true, kTFMethodUniform},       {80, 1024, 16384, true, kTFMethodUniform},
        {88, 1024, 16384, true, kTFMethodUniformBuffer}, {104, 1024, 16384, true, kTFMethodUniformBuffer},
        {104, 1024, 16384, false, kTFMethodTexture},     {344, 1024, 16384, true, kTFMethodTexture},
        {0, 0, 0, false, kTFMethodTexture},
    };
    for (const Case& c : cases)
    {
        TFSkinningLimits limits;
        limits.maxVertexUniformComponents = c.uniformComponents;
        limits.maxUniformBlockSize = c.blockSize;
        limits.hasUniformBuffers = c.uniformBuffers;
        limits.maxTextureSize = 4096;
        EXPECT_EQ(limits.ChooseMethod(c.poseCount), c.method) << c.poseCount << " poses, " << c.uniformComponents;
        // The chosen method must also be able to hold the poses, which ties ChooseMethod to Holds.
        // The row with no poses and all limits at zero only checks the fallback, so it is exempt.
        EXPECT_TRUE(limits.Holds(c.method, c.poseCount) || c.poseCount == 0) << c.poseCount;
    }
}

// The matrices are stored by columns and the output by rows, so row 0 gathers elements 0, 4, 8 and
// 12. Elements 3, 7, 11 and 15, the fourth row, are dropped, leaving 12 floats or 48 bytes a bone.
TEST(TransformFeedbackSkinning, BonesKeepTheFirstThreeRowsOfTheirMatrices)
{
    Matrix4x4f matrices[2];
    // Each element holds a value found nowhere else in either matrix, so a swapped row, column or
    // bone shows in the output.
    for (int i = 0; i < 16; ++i)
    {
        matrices[0].GetPtr()[i] = float(i);
        matrices[1].GetPtr()[i] = float(100 + i);
    }
    float out[24];
    WriteBoneLayout(matrices, 2, out);
    const float expected[24] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 100, 104, 108, 112, 101, 105, 109, 113, 102, 106, 110, 114};
    EXPECT_EQ(std::vector<float>(out, out + 24), std::vector<float>(expected, expected + 24));
}

// The channels move with the shape. Without a tangent the bone indices sit in 5 and the weights in
// 6; with one, the indices take 2, the weights 5 and the tangent 6. A single bone needs no
// weights, and the tangent then moves down to 5. A channel of -1 means the attribute is absent.
TEST(TransformFeedbackSkinning, EachSourceAttributeLivesInTheChannelOfItsLocation)
{
    struct Case
    {
        int bones;
        uint32_t flags;
        int channels[kSkinSourceAttributeCount];  // position, normal, bone indices, bone weights, tangent
    };
    const Case cases[] = {
        {1, 1, {0, -1, 5, -1, -1}}, {2, 1, {0, -1, 5, 6, -1}}, {4, 3, {0, 1, 5, 6, -1}},
        {2, 7, {0, 1, 2, 5, 6}},    {1, 7, {0, 1, 2, -1, 5}},  {4, 5, {0, -1, 2, 5, 6}},
    };
    for (const Case& c : cases)
        for (int a = 0; a < kSkinSourceAttributeCount; ++a)
        {
            EXPECT_EQ(GetSkinChannel(SkinSourceAttribute(a), c.bones, c.flags), c.channels[a])
                << c.bones << " bones, flags " << c.flags << ", attribute " << a;
            if (c.channels[a] >= 0)
            {
                // The mask has to contain every channel in use. Bits beyond those are not checked
                // here.
                EXPECT_NE(GetSkinChannelMask(c.bones, c.flags) & (1u << c.channels[a]), 0u);
            }
        }
}

TEST(TransformFeedbackSkinning, TheGeneratedProgramDeclaresWhatItsShapeCaptures)
{
    // The shape lists the bone capacity, the method, the bones per vertex and the channel flags.
    // Flags of 1 capture positions alone, so with no normal before them the bone indices take
    // location 1, and two bones make them a vec2.
    const std::string onlyPositions = GenerateTFSkinningVertexShader(true, TFSkinningShape{32, kTFMethodUniform, 2, 1});
    EXPECT_NE(onlyPositions.find("const int max_bone_count = 32;\n"), std::string::npos);
    EXPECT_NE(onlyPositions.find("layout(location = 1) in vec2 in_boneIndices;\n"), std::string::npos) << onlyPositions;
    EXPECT_EQ(onlyPositions.find("out_normal"), std::string::npos);
    EXPECT_EQ(onlyPositions.find("out_tangent"), std::string::npos);
    const std::string desktop = GenerateTFSkinningVertexShader(false, TFSkinningShape{8, kTFMethodTexture, 4, 7});
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix: the version line has to come before anything else in the shader.
    EXPECT_EQ(desktop.rfind("#version 150\n\n#extension GL_ARB_explicit_attrib_location : enable\n", 0), 0u) << desktop;
    EXPECT_EQ(desktop.find("highp"), std::string::npos);
    EXPECT_NE(desktop.find("layout(location = 4) in vec4 in_tangent;\n"), std::string::npos) << desktop;
    EXPECT_EQ(GenerateTFSkinningFragmentShader(true),
              "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n");
}

namespace
{
// The 30 bones are fewer than the pose count the device settles on, which the skinning test
// expects to be 32, so that test also covers rounding up.
constexpr int kVertices = 1000;
constexpr int kBones = 30;

// A bone: a rotation about a tilted axis, a scale near 1 and a small translation, all from b.
Matrix4x4f BoneMatrix(int b)
{
    // The angle grows with the bone while scale, shear and translation repeat with different
    // periods, so using the wrong bone moves the vertex by a visible amount.
    const float angle = 0.37f * float(b) + 0.1f;
    const float c = std::cos(angle), s = std::sin(angle);
    const float scale = 0.8f + 0.02f * float(b % 7);
    Matrix4x4f m;
    m.SetIdentity();
    float* e = m.GetPtr();
    e[0] = c * scale;
    e[1] = s * scale;
    e[4] = -s * scale;
    e[5] = c * scale;
    e[10] = scale;
    // Elements are stored by columns: this one adds a share of z to x, and elements 12 to 14 hold
    // the translation.
    e[8] = 0.1f * float(b % 3);
    e[12] = 0.05f * float(b % 5) - 0.1f;
    e[13] = 0.03f * float(b % 4);
    e[14] = -0.02f * float(b % 6);
    return m;
}

// One source vertex: position, normal, tangent, bone indices and weights.
struct SourceVertex
{
    // Bone indices are kept as floats because the whole stream is uploaded as floats; the CPU side
    // casts them back to int.
    float position[3];
    float normal[3];
    float tangent[4];
    float indices[4];
    float weights[4];
};

// All values come from the vertex number, so the CPU check can use the very data that was
// uploaded. Entries beyond the bone count stay zero, and with one bone so do all the weights.
SourceVertex MakeVertex(int v, int bones)
{
    SourceVertex vertex = {};
    for (int i = 0; i < 3; ++i)
    {
        vertex.position[i] = std::sin(0.1f * float(v) + float(i));
        vertex.normal[i] = std::cos(0.07f * float(v) + float(i));
        vertex.tangent[i] = std::sin(0.05f * float(v) - float(i));
    }
    vertex.tangent[3] = v % 2 == 0 ? 1.0f : -1.0f;
    // The offsets 0, 11, 22 and 33 differ modulo 30, so a vertex never names a bone twice. Vertex
    // 3 with two bones gets 21 and (21 + 11) % 30 = 2.
    for (int i = 0; i < bones; ++i)
        vertex.indices[i] = float((v * 7 + i * 11) % kBones);
    if (bones == 2)
    {
        // Weights that do not sum to 1 are normalised, a zero second weight skips its bone.
        const float pairs[3][2] = {{0.25f, 0.25f}, {0.7f, 0.3f}, {1.0f, 0.0f}};
        vertex.weights[0] = pairs[v % 3][0];
        vertex.weights[1] = pairs[v % 3][1];
    }
    else if (bones == 4)
    {
        // Both sets sum to 1, because weights for four bones are used as they are and not
        // normalised. The second set has two zero weights, to cover skipped bones.
        const float sets[2][4] = {{0.4f, 0.3f, 0.2f, 0.1f}, {0.5f, 0.5f, 0.0f, 0.0f}};
        memcpy(vertex.weights, sets[v % 2], sizeof(vertex.weights));
    }
    return vertex;
}

// The skinning the generated program does, on the CPU: the weighted sum of the bones' matrices
// applied to the position (w 1), the normal and the tangent (w 0).
void SkinOnCPU(const SourceVertex& v, int bones, const Matrix4x4f* poses, float out[10])
{
    // The weighted matrices are summed first and the sum is applied once to each vector. The
    // result holds the position in out[0] to out[2], the normal in out[3] to out[5] and the
    // tangent in out[6] to out[9].
    float m[16] = {};
    auto add = [&](int bone, float weight) {
        const float* e = poses[bone].GetPtr();
        for (int i = 0; i < 16; ++i)
            m[i] += e[i] * weight;
    };
    if (bones == 2)
    {
        // Two weights are divided by their sum, so 0.25 and 0.25 count as 0.5 each. The sum must
        // not be zero; every pair from MakeVertex is positive.
        const float sum = v.weights[0] + v.weights[1];
        add(int(v.indices[0]), v.weights[0] / sum);
        if (v.weights[1] / sum > 0.0f)
            add(int(v.indices[1]), v.weights[1] / sum);
    }
    else if (bones == 4)
    {
        // The first bone is added whatever its weight, and later ones only above zero.
        for (int i = 0; i < 4; ++i)
            if (i == 0 || v.weights[i] > 0.0f)
                add(int(v.indices[i]), v.weights[i]);
    }
    else
        add(int(v.indices[0]), 1.0f);
    // A w of 0 cancels the translation column, so normals and tangents are only rotated, scaled
    // and sheared. They are not brought back to unit length, and the comparison expects it that
    // way.
    auto apply = [&](const float* in, float w, float* result) {
        for (int r = 0; r < 3; ++r)
            result[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * w;
    };
    apply(v.position, 1.0f, out);
    apply(v.normal, 0.0f, out + 3);
    apply(v.tangent, 0.0f, out + 6);
    // The tangent's sign passes through unskinned.
    out[9] = v.tangent[3];
}

// The source mesh as the skinning reads it: positions, normals and tangents in one stream, the
// bone data in a second, declared in the skin channels of the shape.
struct SkinSource
{
    // Held by reference and used again in the destructor, so a SkinSource has to be destroyed
    // before its device. The tests ensure this by declaring it after the device.
    GfxDeviceGLES& device;
    std::vector<SourceVertex> vertices;
    GfxBuffer* geometry = nullptr;
    GfxBuffer* bones = nullptr;
    VertexStreamSource streams[2];
    VertexDeclaration* declaration = nullptr;

    SkinSource(GfxDeviceGLES& d, int boneCount, uint32_t flags) : device(d)
    {
        // All attributes are uploaded whatever the flags say; only the declaration decides which
        // are read. That keeps the strides fixed: 3 + 3 + 4 floats are 40 bytes, and 4 + 4 are 32.
        std::vector<float> first, second;
        for (int v = 0; v < kVertices; ++v)
        {
            vertices.push_back(MakeVertex(v, boneCount));
            const SourceVertex& s = vertices.back();
            first.insert(first.end(), s.position, s.position + 3);
            first.insert(first.end(), s.normal, s.normal + 3);
            first.insert(first.end(), s.tangent, s.tangent + 4);
            second.insert(second.end(), s.indices, s.indices + 4);
            second.insert(second.end(), s.weights, s.weights + 4);
        }
        geometry = Upload(first);
        bones = Upload(second);
        streams[0] = {geometry, 40};
        streams[1] = {bones, 32};
        VertexChannelsInfo layout;
        // Zero for a single bone. The weights then get dimension 0 and are left out of the
        // declaration, while the indices fall back to one component.
        const int weighted = boneCount == 2 || boneCount == 4 ? boneCount : 0;
        auto place = [&](SkinSourceAttribute a, uint8_t stream, uint8_t offset, uint8_t dimension) {
            // A negative channel means the shape doesn't read the attribute. It has to be tested
            // before it is used as an index into layout.channels.
            const int channel = GetSkinChannel(a, boneCount, flags);
            if (channel >= 0 && dimension != 0)
                layout.channels[channel] = {stream, offset, 0, dimension};
        };
        place(kSkinPosition, 0, 0, 3);
        place(kSkinNormal, 0, 12, 3);
        place(kSkinTangent, 0, 24, 4);
        place(kSkinBoneIndices, 1, 0, uint8_t(weighted != 0 ? weighted : 1));
        place(kSkinBoneWeights, 1, 16, uint8_t(weighted));
        declaration = device.GetVertexDeclaration(layout);
    }
    ~SkinSource()
    {
        device.DeleteBuffer(geometry);
        device.DeleteBuffer(bones);
    }
    GfxBuffer* Upload(const std::vector<float>& data)
    {
        GfxBufferDesc desc;
        desc.size = uint32_t(data.size() * 4);
        desc.target = 1;
        GfxBuffer* buffer = device.CreateBuffer(desc);
        device.UpdateBuffer(buffer, data.data(), 0);
        return buffer;
    }
};

GfxBuffer* MakeDestination(GfxDeviceGLES& device, uint32_t size)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = 1;
    desc.usage = 3;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    // No vertex data is passed, so the values read back later have to come from the skinning.
    device.UpdateBuffer(buffer, nullptr, 0);
    return buffer;
}

std::vector<float> ReadBack(GfxBuffer* buffer, size_t floats)
{
    // The filling lies far outside any skinned value. If the mapping fails, the caller gets these
    // numbers and its comparison fails instead of passing on leftover data.
    std::vector<float> values(floats, -12345.0f);
    DataBufferGLES* data = static_cast<BufferGLES*>(buffer)->GetDataBuffer();
    if (const void* mapped = data->Map(0, floats * 4, GL_MAP_READ_BIT))
    {
        memcpy(values.data(), mapped, floats * 4);
        data->Unmap();
    }
    return values;
}

// Poses of kBones matrices handed to the device through a shared record, as the skinning job does.
void UpdatePoses(GfxDeviceGLES& device, GPUSkinPoseBuffer* pose, const std::vector<Matrix4x4f>& matrices)
{
    // The record is created for exactly as many matrices as are copied in, then handed to the
    // device. Nothing here uses or releases it afterwards.
    MatrixArrayJobOutput* data = CreateMatrixArrayJobOutput(uint32_t(matrices.size()), kMemGfxDevice.identifier);
    std::copy(matrices.begin(), matrices.end(), data->matrices);
    device.UpdateSkinPoseBuffer(pose, data);
}

std::vector<Matrix4x4f> Poses()
{
    std::vector<Matrix4x4f> poses;
    for (int b = 0; b < kBones; ++b)
        poses.push_back(BoneMatrix(b));
    return poses;
}

struct MethodCase
{
    const char* name;
    uint32_t method;
};

class SkinningOnMesa : public ::testing::TestWithParam<MethodCase>
{
protected:
    GlslMesaDevice device;

    // Limits that send 32 poses to the method of the case.
    void ForceMethod()
    {
        // Lowered limits push the choice down the order of preference. With 64 components, (64 / 4
        // - 10) / 3 = 2 poses fit the uniforms, too few for 32; without uniform buffers only the
        // texture is left. This has to run after the device exists and before poses are uploaded,
        // as the method is already set once they are.
        GraphicsCapsGLES& gles = GraphicsCaps::Instance().gles;
        if (GetParam().method != kTFMethodUniform)
            gles.maxVertexUniformComponents = 64;
        if (GetParam().method == kTFMethodTexture)
            gles.hasUniformBuffers = 0;
    }
};
}

// For each method, six shapes are skinned: one, two and four bones, each with full vertices and
// with positions only. The method is checked before skinning, so a driver limit that led elsewhere
// can't pass unnoticed.
TEST_P(SkinningOnMesa, SkinnedVerticesEqualTheCPUSkinningForOneTwoAndFourBones)
{
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    device->BeginFrame();
    ASSERT_NE(GraphicsCaps::Instance().gpuSkinningFlags & 1u, 0u) << "transform feedback is offered from OpenGL ES 3.0 on";
    ForceMethod();
    const std::vector<Matrix4x4f> poses = Poses();
    for (int bones : {1, 2, 4})
    {
        for (uint32_t flags : {7u, 1u})
        {
            SCOPED_TRACE(testing::Message() << bones << " bones, channel flags " << flags);
            SkinSource source(*device, bones, flags);
            // Floats per captured vertex: position, normal and tangent make 3 + 3 + 4 = 10, and
            // the position alone 3.
            const uint32_t stride = flags == 7 ? 10 : 3;
            GfxBuffer* destination = MakeDestination(*device, kVertices * stride * 4);
            GPUSkinPoseBuffer* pose = device->NewGPUSkinPoseBuffer();
            ASSERT_NE(pose, nullptr);
            UpdatePoses(*device, pose, poses);
            const TransformFeedbackSkinPoseBuffer* tf = static_cast<TransformFeedbackSkinPoseBuffer*>(pose);
            EXPECT_EQ(tf->poseCount, 32u);
            ASSERT_NE(tf->method, nullptr);
            EXPECT_EQ(tf->method->type, GetParam().method);
            // The last argument runs the queue at once, so the results can be mapped straight
            // afterwards.
            device->SkinOnGPU(source.streams, 2, pose, destination, kVertices, bones, source.declaration, flags, true);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            const std::vector<float> skinned = ReadBack(destination, size_t(kVertices) * stride);
            float worst = 0.0f;
            int worstAt = -1;
            for (int v = 0; v < kVertices; ++v)
            {
                float expected[10];
                SkinOnCPU(source.vertices[size_t(v)], bones, poses.data(), expected);
                for (uint32_t i = 0; i < stride; ++i)
                {
                    // The captured floats are interleaved in the order SkinOnCPU writes them, so
                    // index i means the same on both sides. With a stride of 3 only the position
                    // part of expected is compared.
                    const float error = std::fabs(skinned[size_t(v) * stride + i] - expected[i]);
                    if (!(error <= worst))
                    {
                        worst = error;
                        worstAt = v;
                    }
                }
            }
            EXPECT_LE(worst, 1e-5f) << "at vertex " << worstAt << ": " << skinned[size_t(worstAt) * stride] << " " << skinned[size_t(worstAt) * stride + 1] << device.log.Text();
            device->DeleteGPUSkinPoseBuffer(pose);
            device->DeleteBuffer(destination);
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(device.log.Text().empty()) << device.log.Text();
}

INSTANTIATE_TEST_SUITE_P(Methods, SkinningOnMesa,
                         ::testing::Values(MethodCase{"Uniforms", kTFMethodUniform}, MethodCase{"UniformBlock", kTFMethodUniformBuffer},
                                           MethodCase{"Texture", kTFMethodTexture}),
                         [](const ::testing::TestParamInfo<MethodCase>& info) { return std::string(info.param.name); });

TEST(SkinningOnMesaBatches, NineRequestsRunAsOneBatchGroupedByProgramWithRasterisationDiscarded)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    // Draws need the frame's framebuffer, rasterisation discarded or not.
    device->BeginFrame();
    // Two bone counts with the same flags and poses give two shapes, and so two programs to switch
    // between.
    SkinSource one(*device, 1, 7), two(*device, 2, 7);
    GPUSkinPoseBuffer* pose = device->NewGPUSkinPoseBuffer();
    UpdatePoses(*device, pose, Poses());
    std::vector<GfxBuffer*> destinations;
    for (int i = 0; i < 9; ++i)
        destinations.push_back(MakeDestination(*device, kVertices * 40));
    // Programs are built as requests come; the batch only switches between them.
    device->SkinOnGPU(one.streams, 2, pose, destinations[0], kVertices, 1, one.declaration, 7, false);
    device->SkinOnGPU(two.streams, 2, pose, destinations[1], kVertices, 2, two.declaration, 7, false);
    // Logging starts after one request of each kind has been made, so the program building they
    // cause stays out of the counts.
    GLCallLog calls(device->GetApi());
    for (int i = 2; i < 9; ++i)
    {
        SkinSource& source = i % 2 == 0 ? one : two;
        // Even requests use one bone and odd ones two. Only the last, i == 8, runs the queue, so
        // all nine are pending together.
        device->SkinOnGPU(source.streams, 2, pose, destinations[size_t(i)], kVertices, i % 2 == 0 ? 1 : 2, source.declaration, 7, i == 8);
    }
    EXPECT_EQ(calls.Count("glBeginTransformFeedback"), 9);
    EXPECT_EQ(calls.Count("glEndTransformFeedback"), 9);
    // In the order they were queued, the requests alternate and would need nine switches; grouped
    // by program they need two.
    EXPECT_EQ(calls.Count("glUseProgram"), 2);
    // Runs of consecutive draws are folded into one entry. The expected list therefore shows that
    // discarding is switched on once before the first draw and off once after the last.
    std::vector<std::string> order;
    for (const GLCallLog::Call& call : calls.Calls())
        if ((call.name == "glEnable" || call.name == "glDisable") && call.arguments[0] == GL_RASTERIZER_DISCARD)
            order.push_back(call.name);
        else if (call.name == "glBeginTransformFeedback" && (order.empty() || order.back() != "draws"))
            order.push_back("draws");
    EXPECT_EQ(order, (std::vector<std::string>{"glEnable", "draws", "glDisable"}));
    EXPECT_EQ(device->GetSkinning().GetQueuedCount(), 0u);
    EXPECT_EQ(device->GetSkinning().GetProgramCount(), 2u);
    // Every destination holds skinned positions: the first vertex of each equals its skinning.
    const std::vector<Matrix4x4f> poses = Poses();
    for (int i = 0; i < 9; ++i)
    {
        float expected[10];
        SkinOnCPU((i % 2 == 0 ? one : two).vertices[0], i % 2 == 0 ? 1 : 2, poses.data(), expected);
        // One float, the x of the first position, is enough to show that each destination received
        // its own result.
        EXPECT_NEAR(ReadBack(destinations[size_t(i)], 1)[0], expected[0], 1e-5f) << i;
    }
    for (GfxBuffer* buffer : destinations)
        device->DeleteBuffer(buffer);
    device->DeleteGPUSkinPoseBuffer(pose);
}

TEST(SkinningOnMesaBatches, DeletingAPoseOrDestinationBufferDropsItsQueuedRequests)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    // Draws need the frame's framebuffer, rasterisation discarded or not.
    device->BeginFrame();
    SkinSource source(*device, 1, 1);
    GPUSkinPoseBuffer* kept = device->NewGPUSkinPoseBuffer();
    GPUSkinPoseBuffer* doomed = device->NewGPUSkinPoseBuffer();
    UpdatePoses(*device, kept, Poses());
    UpdatePoses(*device, doomed, Poses());
    GfxBuffer* keptDestination = MakeDestination(*device, kVertices * 12);
    GfxBuffer* doomedDestination = MakeDestination(*device, kVertices * 12);
    // Each deletion must hit one request: the second is the only one using the doomed pose buffer,
    // the third the only one writing to the doomed destination. The first uses neither and is left
    // for the flush.
    device->SkinOnGPU(source.streams, 2, kept, keptDestination, kVertices, 1, source.declaration, 1, false);
    device->SkinOnGPU(source.streams, 2, doomed, keptDestination, kVertices, 1, source.declaration, 1, false);
    device->SkinOnGPU(source.streams, 2, kept, doomedDestination, kVertices, 1, source.declaration, 1, false);
    EXPECT_EQ(device->GetSkinning().GetQueuedCount(), 3u);
    device->DeleteGPUSkinPoseBuffer(doomed);
    EXPECT_EQ(device->GetSkinning().GetQueuedCount(), 2u);
    device->DeleteBuffer(doomedDestination);
    EXPECT_EQ(device->GetSkinning().GetQueuedCount(), 1u);
    GLCallLog calls(device->GetApi());
    EXPECT_EQ(device->GetSkinning().Flush(), 1);
    EXPECT_EQ(calls.Count("glBeginTransformFeedback"), 1);
    // A request whose vertices do not fit its destination, or whose pose buffer has no bones yet,
    // is refused.
    GPUSkinPoseBuffer* empty = device->NewGPUSkinPoseBuffer();
    device->SkinOnGPU(source.streams, 2, empty, keptDestination, kVertices, 1, source.declaration, 1, false);
    // 1001 vertices of 12 bytes need 12012 bytes, and the destination has 12000. The request
    // before this one fails for its missing bones, so the message about the size appears once.
    device->SkinOnGPU(source.streams, 2, kept, keptDestination, kVertices + 1, 1, source.declaration, 1, false);
    EXPECT_EQ(device->GetSkinning().GetQueuedCount(), 0u);
    EXPECT_EQ(CountOccurrences(device.log.Text(), "does not fit the destination buffer"), 1) << device.log.Text();
    device->DeleteGPUSkinPoseBuffer(empty);
    device->DeleteGPUSkinPoseBuffer(kept);
    device->DeleteBuffer(keptDestination);
}

TEST(SkinningOnMesaBatches, AProgramThatCannotBeBuiltIsReportedAndItsRequestDropped)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    // Draws need the frame's framebuffer, rasterisation discarded or not.
    device->BeginFrame();
    // Limits that claim room for far more uniforms than the driver has.
    GraphicsCaps::Instance().gles.maxVertexUniformComponents = 1 << 20;
    SkinSource source(*device, 1, 1);
    GPUSkinPoseBuffer* pose = device->NewGPUSkinPoseBuffer();
    std::vector<Matrix4x4f> many(4000, BoneMatrix(1));
    UpdatePoses(*device, pose, many);
    GfxBuffer* destination = MakeDestination(*device, kVertices * 12);
    device->SkinOnGPU(source.streams, 2, pose, destination, kVertices, 1, source.declaration, 1, true);
    // Drivers may notice the excess while compiling or only while linking, so either message will
    // do, but just one of them in total.
    EXPECT_EQ(device.log.CountLines("ERROR: Unable to compile Transform Feedback vertex shader!") +
                  device.log.CountLines("ERROR: Unable to link Transform Feedback shader!"),
              1)
        << device.log.Text();
    EXPECT_EQ(device->GetSkinning().GetQueuedCount(), 0u);
    // The failed program is not kept, so it doesn't count among the built ones.
    EXPECT_EQ(device->GetSkinning().GetProgramCount(), 0u);
    device->DeleteGPUSkinPoseBuffer(pose);
    device->DeleteBuffer(destination);
}

TEST(SkinningOnMesaBatches, NoPoseBufferIsMadeWithoutTheTransformFeedbackBit)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    // Draws need the frame's framebuffer, rasterisation discarded or not.
    device->BeginFrame();
    // The flags are cleared on a running device, which shows that they are consulted at each
    // request for a pose buffer and not only when the device is made.
    GraphicsCaps::Instance().gpuSkinningFlags = 0;
    EXPECT_EQ(device->NewGPUSkinPoseBuffer(), nullptr);
}
