// Dynamic geometry on the render path.
// DynamicVBOFrame: a frame of 1,000 chunks of 4 vertices (24 bytes) and 6 indices written through
// the dynamic vertex buffer (mode 2: acquire, write, commit, submit) on the recording device,
// against a hand-written transient ring over the same recording device doing the same device work
// per chunk: the same bump allocation aligned to the stride, one mapped write for the vertices and
// one for the indices with the same bytes, one DrawBuffers with the same range and declaration,
// and the same buffers reused after the frame's reset. Each frame also clears the device's
// records on both sides. The counter buffersAfterFirstFrame counts device buffers created after
// the first frame (the one-large-buffer design promises none).
// BatchTransform: TransformBatchVertices over 10,000 vertices with normals, tangents and 8 copied
// bytes (/0), and over 10,000 positions with 8 copied bytes, its positions-only path (/1), against
// the same transforms, normal matrix and copies written as a plain loop over glm.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/GenericDynamicVBO.h"
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// ratio-target: DynamicVBOFrame <= 1.5
// ratio-target: BatchTransform <= 1.2

namespace
{
constexpr int kChunksPerFrame = 1000;
constexpr uint32_t kStride = 24;
constexpr uint32_t kVertices = 4;
constexpr uint32_t kIndices = 6;

struct ChunkBytes
{
    uint8_t vertices[kStride * kVertices];
    uint16_t indices[kIndices];
    ChunkBytes()
    {
        for (size_t i = 0; i < sizeof(vertices); ++i)
            vertices[i] = uint8_t(i * 7);
        const uint16_t quad[kIndices] = {0, 1, 2, 0, 2, 3};
        memcpy(indices, quad, sizeof(quad));
    }
};

VertexDeclaration* GUIDeclaration(RecordingGfxDevice& device)
{
    VertexChannelsInfo layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatUNorm8, 4};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kVertexFormatFloat, 2};
    return device.GetVertexDeclaration(layout);
}

void BM_DynamicVBOFrame_Ours(benchmark::State& state)
{
    RecordingGfxDevice device;
    VertexDeclaration* declaration = GUIDeclaration(device);
    const ChunkBytes bytes;
    int64_t createdAfterFirst = 0;
    bool first = true;
    {
        GenericDynamicVBO vbo(device, 2, 0x100000, 0x10000);
        for (auto _ : state)
        {
            for (int c = 0; c < kChunksPerFrame; ++c)
            {
                DynamicVBOChunkHandle chunk;
                if (!vbo.AcquireChunk16(kStride, kVertices, kIndices, kDynamicVBOTriangles, chunk))
                {
                    state.SkipWithError("no chunk");
                    return;
                }
                memcpy(chunk.vertexPointer, bytes.vertices, sizeof(bytes.vertices));
                memcpy(chunk.indexPointer, bytes.indices, sizeof(bytes.indices));
                vbo.CommitChunk(chunk, kVertices, kIndices);
                vbo.SubmitChunk(chunk, declaration, nullptr, 0);
            }
            vbo.NewFrame(GetMeshFrameIndex());
            AdvanceMeshFrameIndex();
            if (!first)
                createdAfterFirst += device.CountCalls("CreateBuffer");
            first = false;
            device.ClearRecords();
        }
    }
    state.counters["buffersAfterFirstFrame"] = double(createdAfterFirst);
    if (createdAfterFirst != 0)
        state.SkipWithError("device buffers were created after the first frame");
    state.SetItemsProcessed(state.iterations() * kChunksPerFrame);
}
BENCHMARK(BM_DynamicVBOFrame_Ours);

void BM_DynamicVBOFrame_Anchor(benchmark::State& state)
{
    RecordingGfxDevice device;
    VertexDeclaration* declaration = GUIDeclaration(device);
    const ChunkBytes bytes;
    GfxBufferDesc desc;
    desc.size = 0x100000;
    desc.target = 1;
    desc.usage = 2;
    desc.flags = 1;
    GfxBuffer* vertexBuffer = device.CreateBuffer(desc);
    desc.size = 0x10000;
    desc.target = 2;
    GfxBuffer* indexBuffer = device.CreateBuffer(desc);
    for (auto _ : state)
    {
        uint32_t vertexOffset = 0, indexOffset = 0;
        for (int c = 0; c < kChunksPerFrame; ++c)
        {
            vertexOffset = (vertexOffset + kStride - 1) / kStride * kStride;
            void* vertices = device.BeginBufferWrite(vertexBuffer, vertexOffset, sizeof(bytes.vertices));
            memcpy(vertices, bytes.vertices, sizeof(bytes.vertices));
            indexOffset = (indexOffset + 1) / 2 * 2;
            void* indices = device.BeginBufferWrite(indexBuffer, indexOffset, sizeof(bytes.indices));
            memcpy(indices, bytes.indices, sizeof(bytes.indices));
            device.EndBufferWrite(vertexBuffer, sizeof(bytes.vertices));
            device.EndBufferWrite(indexBuffer, sizeof(bytes.indices));
            DrawBuffersRange range;
            range.topology = 0;
            range.firstIndexByte = indexOffset;
            range.indexCount = kIndices;
            range.baseVertex = vertexOffset / kStride;
            range.vertexCount = kVertices;
            VertexStreamSource stream;
            stream.buffer = vertexBuffer;
            stream.stride = kStride;
            indexBuffer->desc.stride = 2;
            device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, 0);
            vertexOffset += sizeof(bytes.vertices);
            indexOffset += sizeof(bytes.indices);
        }
        device.ClearRecords();
    }
    device.DeleteBuffer(vertexBuffer);
    device.DeleteBuffer(indexBuffer);
    state.SetItemsProcessed(state.iterations() * kChunksPerFrame);
}
BENCHMARK(BM_DynamicVBOFrame_Anchor);

constexpr uint32_t kTransformVertices = 10000;

// Source streams: (0) position, normal, tangent and 8 bytes, 48 a vertex; (1) position and 8
// bytes, 20 a vertex.
struct TransformData
{
    std::vector<uint8_t> source;
    std::vector<uint8_t> output;
    uint32_t stride;
    Matrix4x4f matrix;
    explicit TransformData(bool positionsOnly) : stride(positionsOnly ? 20 : 48)
    {
        source.resize(size_t(stride) * kTransformVertices);
        output.resize(size_t(stride) * kTransformVertices);
        for (size_t i = 0; i < source.size() / 4; ++i)
        {
            const float value = float(i % 97) * 0.125f - 3.0f;
            memcpy(source.data() + i * 4, &value, 4);
        }
        matrix.SetTRS(Vector3f(1.0f, -2.0f, 0.5f), Quaternionf(0.0f, 0.38268343f, 0.0f, 0.9238795f), Vector3f(1.5f, 1.0f, 2.0f));
    }
};

void BM_BatchTransform_Ours(benchmark::State& state)
{
    const bool positionsOnly = state.range(0) == 1;
    TransformData data(positionsOnly);
    const uint64_t flags = positionsOnly ? 0 : uint64_t(kBatchSourceNormals | kBatchSourceTangents);
    const uint8_t* second = data.source.data() + data.stride - 8;
    for (auto _ : state)
    {
        TransformBatchVertices(data.output.data(), data.matrix, kTransformVertices, data.source.data(), data.stride, second, data.stride, 8, flags);
        benchmark::DoNotOptimize(data.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTransformVertices);
}
BENCHMARK(BM_BatchTransform_Ours)->Arg(0)->Arg(1);

void BM_BatchTransform_Anchor(benchmark::State& state)
{
    const bool positionsOnly = state.range(0) == 1;
    TransformData data(positionsOnly);
    const glm::mat4 matrix = glm::make_mat4(data.matrix.GetPtr());
    const glm::mat3 upper(matrix);
    // The normal matrix of the flags without the inverse transpose: the upper 3x3 itself.
    const glm::mat3 normalMatrix = upper;
    const uint32_t stride = data.stride;
    for (auto _ : state)
    {
        const uint8_t* in = data.source.data();
        uint8_t* out = data.output.data();
        for (uint32_t v = 0; v < kTransformVertices; ++v, in += stride)
        {
            glm::vec3 position;
            memcpy(&position, in, 12);
            const glm::vec3 p = glm::vec3(matrix * glm::vec4(position, 1.0f));
            memcpy(out, &p, 12);
            out += 12;
            if (!positionsOnly)
            {
                glm::vec3 normal;
                glm::vec4 tangent;
                memcpy(&normal, in + 12, 12);
                memcpy(&tangent, in + 24, 16);
                const glm::vec3 n = normalMatrix * normal;
                const glm::vec4 t(upper * glm::vec3(tangent), tangent.w);
                memcpy(out, &n, 12);
                memcpy(out + 12, &t, 16);
                out += 28;
            }
            memcpy(out, in + stride - 8, 8);
            out += 8;
        }
        benchmark::DoNotOptimize(data.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTransformVertices);
}
BENCHMARK(BM_BatchTransform_Anchor)->Arg(0)->Arg(1);
}

BENCHMARK_MAIN();
