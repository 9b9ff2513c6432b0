// Skinning through the built-in compute shader: which kernel and how many groups a mesh gets,
// what is skipped, the bone upload, and on Mesa the skinned vertices of the engine's own kernel
// against skinning on the CPU.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/ComputeSkinning.h"
#include "Runtime/GfxDevice/Tests/ComputeSkinningSources.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/Mesh/GPUSkinPoseBuffer.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// What the hooks were asked, one line a call.
std::vector<std::string> s_HookCalls;
int s_FakeShader = 0;

// Lets a test swap the hooks, which GetComputeSkinningHooks hands out by reference and which
// therefore outlast the test. The shader lookup is remembered too, so it is forgotten on both
// sides of a test: before, so that the first skin asks findShader again, and after, so that this
// test's shader is not used later.
class ComputeSkinning : public ::testing::Test
{
protected:
    ComputeSkinningHooks saved = GetComputeSkinningHooks();

    ComputeSkinning()
    {
        s_HookCalls.clear();
        ForgetComputeSkinningShader();
    }
    ~ComputeSkinning() override
    {
        GetComputeSkinningHooks() = saved;
        ForgetComputeSkinningShader();
    }
    // Hooks that record every call, with a shader or none.
    static void RecordingHooks(bool withShader)
    {
        ComputeSkinningHooks& hooks = GetComputeSkinningHooks();
        // The unary plus turns each captureless lambda into a plain function pointer, which gives
        // both arms of the conditional the same type.
        hooks.findShader = withShader ? +[]() -> void* {
            s_HookCalls.push_back("find");
            return &s_FakeShader;
        }
                                      : +[]() -> void* {
                                            s_HookCalls.push_back("find");
                                            return nullptr;
                                        };
        // Logs the size and the first four bytes read as an unsigned number, so a vertex count of
        // 65 gives "value g_VertCount 4 65". The minimum keeps the copy inside data shorter than
        // four bytes; the bytes it leaves are zero.
        hooks.setValue = [](void*, int32_t nameID, size_t bytes, const void* data) {
            uint32_t value = 0;
            memcpy(&value, data, std::min<size_t>(bytes, 4));
            s_HookCalls.push_back(std::string("value ") + FastPropertyName::GetName(nameID) + " " + std::to_string(bytes) + " " + std::to_string(value));
        };
        hooks.setBuffer = [](void*, int kernel, int32_t nameID, uint32_t handle) {
            s_HookCalls.push_back("buffer " + std::to_string(kernel) + " " + FastPropertyName::GetName(nameID) + " " + std::to_string(handle));
        };
        hooks.dispatch = [](void*, int kernel, int x, int y, int z) {
            s_HookCalls.push_back("dispatch " + std::to_string(kernel) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
        };
    }
};

// A buffer that no device created: just an id, which is what setBuffer receives as the handle, so
// the log tells which buffer went to which property.
GfxBuffer Buffer(uint32_t id)
{
    GfxBuffer buffer;
    buffer.desc.id = id;
    return buffer;
}

TEST_F(ComputeSkinning, KernelsGroupsAndBuffersFollowBonesChannelsAndVertexCount)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    RecordingHooks(true);
    GfxBuffer vertices = Buffer(11), skin = Buffer(12), pose = Buffer(13), output = Buffer(14);
    const ComputeSkinningMesh mesh{&vertices, &skin};
    // Kernel 11 is 2 * 4 + 3: four bones are the third group of four kernels, and channels 7
    // shifted right by one gives 3, normals and tangents. 65 vertices need two groups of 64.
    device.SkinOnGPUCompute(mesh, &pose, &output, 65, 4, 7);
    EXPECT_EQ(s_HookCalls, (std::vector<std::string>{"find", "value g_VertCount 4 65", "buffer 11 g_mBones 13", "buffer 11 g_SourceVBO 11",
                                                      "buffer 11 g_SourceSkin 12", "buffer 11 g_MeshVertsOut 14", "dispatch 11 2 1 1"}));

    struct Case
    {
        int vertices;
        int bones;
        uint32_t channels;
        const char* dispatch;  // null: nothing is skinned
    };
    // The vertex counts straddle the group size: 64 gives one group, 129 gives three. Channels 5
    // has the lowest bit and the tangent bit, so two bones give 1 * 4 + 2 = 6. Nothing is skinned
    // without the lowest channel bit (2 and 0), with a bit above the lowest three (9), with a bone
    // count other than 1, 2 or 4, or with no vertices.
    const Case cases[] = {
        {64, 4, 7, "dispatch 11 1 1 1"}, {1, 1, 1, "dispatch 0 1 1 1"}, {129, 1, 3, "dispatch 1 3 1 1"}, {10, 2, 5, "dispatch 6 1 1 1"},
        {10, 2, 7, "dispatch 7 1 1 1"}, {10, 4, 1, "dispatch 8 1 1 1"}, {10, 4, 2, nullptr}, {10, 4, 9, nullptr}, {10, 4, 0, nullptr},
        {10, 3, 7, nullptr}, {10, 5, 7, nullptr}, {10, 6, 7, nullptr}, {10, 8, 7, nullptr}, {10, 0, 7, nullptr}, {0, 4, 7, nullptr},
    };
    for (const Case& c : cases)
    {
        s_HookCalls.clear();
        device.SkinOnGPUCompute(mesh, &pose, &output, c.vertices, c.bones, c.channels);
        if (c.dispatch == nullptr)
            EXPECT_TRUE(s_HookCalls.empty()) << c.bones << " bones, channels " << c.channels;
        else
        {
            // The shader was looked up once, by the first call.
            ASSERT_EQ(s_HookCalls.size(), 6u) << c.bones << " bones, channels " << c.channels;
            EXPECT_EQ(s_HookCalls.back(), c.dispatch);
        }
    }
    EXPECT_EQ(GetComputeSkinningKernel(4, 7), 11);
}

TEST_F(ComputeSkinning, WithoutTheBuiltInShaderNothingIsSkinnedAndTheLookupIsNotRepeated)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    RecordingHooks(false);
    GfxBuffer vertices = Buffer(1), skin = Buffer(2), pose = Buffer(3), output = Buffer(4);
    device.SkinOnGPUCompute(ComputeSkinningMesh{&vertices, &skin}, &pose, &output, 10, 1, 1);
    device.SkinOnGPUCompute(ComputeSkinningMesh{&vertices, &skin}, &pose, &output, 10, 1, 1);
    // A null result has to be remembered like a found shader; a second lookup would add another
    // "find", and a skin that went on without a shader would add values, buffers or a dispatch.
    EXPECT_EQ(s_HookCalls, std::vector<std::string>{"find"});
    // The recording device notes each skin it is asked for; nothing past them reaches it.
    EXPECT_EQ(device.CountCalls("SkinOnGPUCompute"), 2);
    EXPECT_EQ(device.GetCalls().size(), 2u);
}

TEST_F(ComputeSkinning, ABonePoseUpdateUploadsItsMatricesAndDropsItsReference)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    GfxBufferDesc desc;
    // Room for three matrices while the update carries two, so the recorded upload of 128 bytes at
    // offset 0 shows that the size comes from the update and not from the buffer.
    desc.size = 3 * 64;
    desc.target = 4;
    GfxBuffer* pose = device.CreateBuffer(desc);
    MatrixArrayJobOutput* update = CreateMatrixArrayJobOutput(2, uint32_t(kMemTempAlloc.identifier));
    float* bones = update->matrices[0].GetPtr();
    for (int i = 0; i < 32; ++i)
        bones[i] = float(i);
    // The record starts with one reference and each upload drops one. The extra reference keeps
    // the record, and the bones pointer into it, alive for the comparison after the first upload.
    RetainMatrixArrayJobOutput(update);
    device.UpdateSkinBonePosesCompute(pose, update);
    EXPECT_EQ(update->refCount.load(), 1);
    const std::vector<RecordingGfxDevice::Call> uploads = device.FindCalls("SetComputeBufferData");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].args, "128, 0");
    float stored[32];
    memcpy(stored, device.GetBuffer(pose)->bytes.data(), sizeof(stored));
    EXPECT_EQ(std::vector<float>(stored, stored + 32), std::vector<float>(bones, bones + 32));
    // The last reference frees the record (the sanitizers see a leak or a double free otherwise).
    device.UpdateSkinBonePosesCompute(pose, update);
    device.DeleteBuffer(pose);
}

// ---- On Mesa ----

constexpr int kVertices = 65;
// With five bones, (v + i * 2) % kBones gives a vertex four different bones: vertex 0 uses 0, 2, 4
// and 1.
constexpr int kBones = 5;
// Three floats of position, three of normal and four of tangent, 40 bytes a vertex.
constexpr int kVertexFloats = 10;

ComputeShader* s_MesaSkinningShader = nullptr;

// The update with null data gives the buffer its storage without contents. The caller has to give
// back both the id and the buffer.
GfxBuffer* ComputeBufferOn(GfxDevice& device, uint64_t size)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = 4;
    desc.id = device.AllocateUniqueID();
    GfxBuffer* buffer = device.CreateBuffer(desc);
    device.UpdateBuffer(buffer, nullptr, 0);
    return buffer;
}

TEST_F(ComputeSkinning, FourBonesWithNormalsAndTangentsOnMesaEqualSkinningOnTheCPU)
{
    MesaDevice mesa(int(kZelkoApiOpenGLES3) + 1);
    if (mesa.device == nullptr || (GraphicsCaps::Instance().shaderCapsFlags & 0x4000u) == 0)
        GTEST_SKIP() << "no OpenGL ES 3.1 context with compute on this machine";
    // This program registers no object classes: the shader is made unregistered.
    s_MesaSkinningShader = static_cast<ComputeShader*>(ProduceObject<ComputeShader>(kMemShader, kCreateObjectDefault));
    s_MesaSkinningShader->SetVariantSources(ComputeSkinningSources(ZELKO_ASSETS_FOLDER));
    GetComputeSkinningHooks().findShader = [] { return static_cast<void*>(s_MesaSkinningShader); };

    // Vertices, weights that sum to one, and bones that turn, scale and move.
    std::vector<float> vertices(kVertices * kVertexFloats);
    // Eight words a vertex: four weights as float bits, then four bone indices.
    std::vector<uint32_t> skin(kVertices * 8);
    for (int v = 0; v < kVertices; ++v)
    {
        float* at = &vertices[size_t(v) * kVertexFloats];
        for (int i = 0; i < kVertexFloats; ++i)
            at[i] = std::sin(float(v * kVertexFloats + i) * 0.37f) * (i < 3 ? 2.0f : 1.0f);
        at[9] = v % 2 == 0 ? 1.0f : -1.0f;
        const float weights[4] = {0.4f, 0.3f, 0.2f, 0.1f};
        for (int i = 0; i < 4; ++i)
        {
            memcpy(&skin[size_t(v) * 8 + size_t(i)], &weights[i], 4);
            skin[size_t(v) * 8 + 4 + size_t(i)] = uint32_t((v + i * 2) % kBones);
        }
    }
    MatrixArrayJobOutput* update = CreateMatrixArrayJobOutput(kBones, uint32_t(kMemTempAlloc.identifier));
    float* const poses = update->matrices[0].GetPtr();
    // Identity (elements 0, 5, 10 and 15) plus a disturbance of at most 0.25, plus b as the
    // translation in elements 12 to 14, so the bones differ clearly from each other.
    for (int b = 0; b < kBones; ++b)
        for (int i = 0; i < 16; ++i)
            poses[b * 16 + i] = (i % 5 == 0 ? 1.0f : 0.0f) + std::cos(float(b * 16 + i)) * 0.25f + (i >= 12 && i < 15 ? float(b) : 0.0f);
    // Column-major: the last row stays (0, 0, 0, 1).
    for (int b = 0; b < kBones; ++b)
    {
        poses[b * 16 + 3] = poses[b * 16 + 7] = poses[b * 16 + 11] = 0.0f;
        poses[b * 16 + 15] = 1.0f;
    }
    // Copied now because UpdateSkinBonePosesCompute drops the record's one reference, after which
    // poses may no longer be read.
    std::vector<float> bones(poses, poses + kBones * 16);

    GfxDevice& device = *mesa.device;
    GfxBuffer* vertexBuffer = ComputeBufferOn(device, vertices.size() * 4);
    GfxBuffer* skinBuffer = ComputeBufferOn(device, skin.size() * 4);
    GfxBuffer* pose = ComputeBufferOn(device, kBones * 64);
    GfxBuffer* output = ComputeBufferOn(device, vertices.size() * 4);
    device.SetComputeBufferData(vertexBuffer, vertices.data(), vertices.size() * 4, 0);
    device.SetComputeBufferData(skinBuffer, skin.data(), skin.size() * 4, 0);
    device.UpdateSkinBonePosesCompute(pose, update);
    device.SkinOnGPUCompute(ComputeSkinningMesh{vertexBuffer, skinBuffer}, pose, output, kVertices, 4, 7);
    // A readback that stores nothing leaves this value, which lies far outside the range of the
    // skinned floats.
    std::vector<float> skinned(vertices.size(), -12345.0f);
    device.GetComputeBufferData(output, skinned.data(), skinned.size() * 4, 0);

    for (int v = 0; v < kVertices; ++v)
    {
        // Linear blend skinning: the matrices are summed by weight first, and the sum is then
        // applied once to the vertex.
        float m[16] = {};
        for (int i = 0; i < 4; ++i)
        {
            float weight;
            memcpy(&weight, &skin[size_t(v) * 8 + size_t(i)], 4);
            const float* bone = &bones[skin[size_t(v) * 8 + 4 + size_t(i)] * 16];
            for (int e = 0; e < 16; ++e)
                m[e] += bone[e] * weight;
        }
        const float* in = &vertices[size_t(v) * kVertexFloats];
        float expected[kVertexFloats];
        for (int r = 0; r < 3; ++r)
        {
            // The translation m[12 + r] goes into the position alone; normal and tangent are
            // directions and take the upper 3x3 part, without being normalised afterwards.
            expected[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
            expected[3 + r] = m[r] * in[3] + m[4 + r] * in[4] + m[8 + r] * in[5];
            expected[6 + r] = m[r] * in[6] + m[4 + r] * in[7] + m[8 + r] * in[8];
        }
        expected[9] = in[9];
        // The tolerance is absolute up to a magnitude of 1 and relative above it: an expected 4
        // may be off by 4e-5.
        for (int i = 0; i < kVertexFloats; ++i)
            ASSERT_NEAR(skinned[size_t(v) * kVertexFloats + size_t(i)], expected[i], 1e-5f * std::max(1.0f, std::fabs(expected[i])))
                << "vertex " << v << ", float " << i;
    }
    for (GfxBuffer* buffer : {vertexBuffer, skinBuffer, pose, output})
    {
        // The id is read out of the buffer, so this has to come before the buffer is deleted.
        device.ReleaseUniqueID(buffer->desc.id);
        device.DeleteBuffer(buffer);
    }
    DeleteUnregisteredObject(s_MesaSkinningShader);
    s_MesaSkinningShader = nullptr;
    EXPECT_EQ(mesa.log.Text(), "");
}
}
