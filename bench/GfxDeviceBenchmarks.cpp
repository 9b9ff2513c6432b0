// The device's hot lookups and writers: the resource-id map's lock-free read against a plain array
// index and a hash map over the same ids, and the two value-stream writers for a program of 12
// vectors, 4 matrices and 4 textures against a copy of the stream they produce; immediate-mode
// quads against the same vertices copied into the same dynamic buffer's chunks.
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ImmediateModeRecorder.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// ratio-target: GetResource <= 2.0
// ratio-target: FillValues <= 5.0
// ratio-target: WriteShaderState <= 5.0
// ratio-target: ImmediateModeQuads <= 1.3

namespace
{
constexpr int kIdCount = 4096;

struct ResourceIds
{
    std::vector<uint32_t> ids;
    std::vector<void*> array;
    std::unordered_map<uint32_t, void*> map;
    std::vector<int> objects;

    ResourceIds() : array(ResourceIDMap::kMaxID + 1, nullptr), objects(kIdCount)
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<uint32_t> pick(1, 200000);
        for (int i = 0; i < kIdCount; ++i)
        {
            const uint32_t id = pick(random);
            ids.push_back(id);
            UpdateResource(GetResourceIDMap(), id, &objects[size_t(i)]);
            array[id] = &objects[size_t(i)];
            map[id] = &objects[size_t(i)];
        }
    }
};

ResourceIds& Ids()
{
    static ResourceIds ids;
    return ids;
}

// One pass over the ids in a function of its own that starts a 64-byte line. A lookup takes a
// few cycles and the loops are bound by how fast their instructions are fetched, so where a build
// happened to put each side's loop against the fetch lines moved the pair's ratio; here each loop
// starts a line, whatever else the build holds (with GCC; clang has no attribute for it and aligns
// loops to 16 bytes).
template<class Lookup>
#if __has_cpp_attribute(gnu::optimize)
[[gnu::optimize("align-loops=64")]]
#endif
[[gnu::noinline, gnu::aligned(64)]] void LookUpAll(const uint32_t* id, const uint32_t* end, Lookup lookup)
{
    for (; id != end; ++id)
        benchmark::DoNotOptimize(lookup(*id));
}

void BM_GetResource_Ours(benchmark::State& state)
{
    const std::vector<uint32_t>& ids = Ids().ids;
    for (auto _ : state)
        LookUpAll(ids.data(), ids.data() + ids.size(), [](uint32_t id) { return GetResource(id); });
    state.SetItemsProcessed(int64_t(state.iterations()) * kIdCount);
}
BENCHMARK(BM_GetResource_Ours);

void BM_GetResource_Anchor(benchmark::State& state)
{
    const std::vector<uint32_t>& ids = Ids().ids;
    void* const* array = Ids().array.data();
    for (auto _ : state)
        LookUpAll(ids.data(), ids.data() + ids.size(), [array](uint32_t id) {
            // The same range check the map makes, then the plain index.
            return id <= ResourceIDMap::kMaxID ? array[id] : nullptr;
        });
    state.SetItemsProcessed(int64_t(state.iterations()) * kIdCount);
}
BENCHMARK(BM_GetResource_Anchor);

// The hash map side by side: no target, the figure is reported.
void BM_GetResourceHashMap_Ours(benchmark::State& state)
{
    BM_GetResource_Ours(state);
}
BENCHMARK(BM_GetResourceHashMap_Ours);

void BM_GetResourceHashMap_Anchor(benchmark::State& state)
{
    const std::vector<uint32_t>& ids = Ids().ids;
    const std::unordered_map<uint32_t, void*>& map = Ids().map;
    for (auto _ : state)
        for (uint32_t id : ids)
        {
            auto it = map.find(id);
            benchmark::DoNotOptimize(it != map.end() ? it->second : nullptr);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kIdCount);
}
BENCHMARK(BM_GetResourceHashMap_Anchor);

struct Program
{
    GpuProgramParameters params;
    ShaderPropertySheet material;
    ShaderPropertySheet global;

    Program()
    {
        for (int i = 0; i < 12; ++i)
        {
            const std::string name = "_Vector" + std::to_string(i);
            params.AddVectorParam(name.c_str(), i * 16, 0, 0, 4, -1, -1, nullptr);
            (i % 2 == 0 ? material : global).SetVector(FastPropertyName(FastPropertyName::Make(name.c_str())), Vector4f(float(i), 1, 2, 3), 0);
        }
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "_Matrix" + std::to_string(i);
            params.AddMatrixParam(name.c_str(), 192 + i * 64, 0, 0, 4, 4, -1, -1, nullptr);
            Matrix4x4f m;
            m.SetIdentity();
            material.SetMatrix(FastPropertyName(FastPropertyName::Make(name.c_str())), m, 0);
        }
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "_Texture" + std::to_string(i);
            params.AddTextureParam(name.c_str(), i, i, false, 2, nullptr);
            material.SetTextureWithID(FastPropertyName(FastPropertyName::Make(name.c_str())), uint32_t(100 + i), 2, 0);
        }
        params.PrepareLayout();
    }
};

Program& GetProgram()
{
    static Program* program = [] {
        RuntimeInitialize();
        return new Program();
    }();
    return *program;
}

void CopyStream(benchmark::State& state, const dynamic_array<uint8_t>& produced)
{
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    stream.reserve(produced.size());
    for (auto _ : state)
    {
        stream.resize_uninitialized(0);
        memcpy(stream.grow_uninitialized(produced.size()), produced.data(), produced.size());
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
}

void BM_FillValues_Ours(benchmark::State& state)
{
    Program& program = GetProgram();
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    stream.reserve(size_t(program.params.GetValuesSize()));
    for (auto _ : state)
    {
        stream.resize_uninitialized(0);
        program.params.FillValues(program.material, stream);
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillValues_Ours);

void BM_FillValues_Anchor(benchmark::State& state)
{
    Program& program = GetProgram();
    dynamic_array<uint8_t> produced(kMemTempAlloc);
    program.params.FillValues(program.material, produced);
    CopyStream(state, produced);
}
BENCHMARK(BM_FillValues_Anchor);

void BM_WriteShaderState_Ours(benchmark::State& state)
{
    Program& program = GetProgram();
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    stream.reserve(size_t(program.params.GetValuesSize()));
    for (auto _ : state)
    {
        stream.resize_uninitialized(0);
        program.params.WriteShaderState(&program.material, &program.global, stream, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WriteShaderState_Ours);

void BM_WriteShaderState_Anchor(benchmark::State& state)
{
    Program& program = GetProgram();
    dynamic_array<uint8_t> produced(kMemTempAlloc);
    program.params.WriteShaderState(&program.material, &program.global, produced, 0, nullptr, nullptr);
    CopyStream(state, produced);
}
BENCHMARK(BM_WriteShaderState_Anchor);

constexpr int kQuadCount = 10000;

// The null device with a pass bound, so that immediate mode submits what it records.
class PassBoundNullDevice : public NullGfxDevice
{
public:
    bool IsShaderActive(ShaderType stage) const override { return stage == kShaderVertex; }
};

PassBoundNullDevice& GetQuadDevice()
{
    static PassBoundNullDevice* device = [] {
        GetProgram();
        PassBoundNullDevice* made = new PassBoundNullDevice();
        SetGfxDevice(made);
        return made;
    }();
    return *device;
}

// Corner i of quad q: a colour, a texture coordinate and a position that change per quad.
inline void QuadCorner(int q, int i, float out[3], float uv[2], float color[4])
{
    const float x = float(q % 100), y = float(q / 100);
    out[0] = x + float(i == 1 || i == 2), out[1] = y + float(i >= 2), out[2] = 0.0f;
    uv[0] = float(i == 1 || i == 2), uv[1] = float(i >= 2);
    color[0] = 1.0f, color[1] = 0.5f, color[2] = x * 0.01f, color[3] = 1.0f;
}

void BM_ImmediateModeQuads_Ours(benchmark::State& state)
{
    PassBoundNullDevice& device = GetQuadDevice();
    uint32_t frame = 1;
    for (auto _ : state)
    {
        device.ImmediateBegin(kDynamicVBOQuads, 0);
        for (int q = 0; q < kQuadCount; ++q)
            for (int i = 0; i < 4; ++i)
            {
                float p[3], uv[2], c[4];
                QuadCorner(q, i, p, uv, c);
                device.ImmediateColor(c[0], c[1], c[2], c[3]);
                device.ImmediateTexCoord(0, uv[0], uv[1], 0.0f);
                device.ImmediateVertex(p[0], p[1], p[2]);
            }
        device.ImmediateEnd();
        device.NewDynamicVBOFrame(frame++);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ImmediateModeQuads_Ours);

void BM_ImmediateModeQuads_Anchor(benchmark::State& state)
{
    PassBoundNullDevice& device = GetQuadDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    uint32_t frame = 1;
    for (auto _ : state)
    {
        DynamicVBOChunkHandle chunk;
        uint8_t* write = nullptr;
        uint32_t written = 0;
        ImmediateModeVertex vertex = {};
        for (int q = 0; q < kQuadCount; ++q)
            for (int i = 0; i < 4; ++i)
            {
                if (write == nullptr)
                {
                    vbo.AcquireChunk16(sizeof(ImmediateModeVertex), ImmediateModeRecorder::kChunkVertices, 0, kDynamicVBOQuads, chunk);
                    write = static_cast<uint8_t*>(chunk.vertexPointer);
                }
                float uv[2];
                QuadCorner(q, i, vertex.position, uv, vertex.color);
                vertex.texCoords[0][0] = uv[0], vertex.texCoords[0][1] = uv[1];
                memcpy(write, &vertex, sizeof(vertex));
                write += sizeof(vertex);
                if (++written == ImmediateModeRecorder::kChunkVertices)
                {
                    vbo.CommitChunk(chunk, written, 0);
                    vbo.SubmitChunk(chunk, nullptr, nullptr, 0);
                    chunk = DynamicVBOChunkHandle();
                    write = nullptr, written = 0;
                }
            }
        if (write != nullptr)
        {
            vbo.CommitChunk(chunk, written, 0);
            vbo.SubmitChunk(chunk, nullptr, nullptr, 0);
        }
        device.NewDynamicVBOFrame(frame++);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ImmediateModeQuads_Anchor);
}

BENCHMARK_MAIN();
