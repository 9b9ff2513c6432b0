// Loading a shader's parsed form: the engine's binary read of a form with 2 passes, 64 variants
// per program slot and 40 parameters per variant, against an independent reader of the same
// bytes into standard containers that interns the same names through the same property-name,
// tag and keyword calls (what a user's own loader would make of the bytes).
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tests/Support/ShaderLayoutReader.h"
#include "Runtime/Shaders/Tests/Support/TestShaders.h"

// ratio-target: ShaderLoad <= 1.5

namespace
{
// The stored parsed form, written once by the engine.
const std::vector<uint8_t>& StoredForm()
{
    static const std::vector<uint8_t> bytes = [] {
        SerializedShader form;
        FillLargeShaderForm(form, 2, 64, 40);
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        BinaryWriteTransfer writer(0);
        writer.GetCache().Init(sink);
        writer.Transfer(form, "Base");
        writer.GetCache().End();
        std::vector<uint8_t> stored(size_t(sink.GetFileLength()));
        MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), sink.GetBlockSize());
        ReadCacheRange(reader, stored.data(), 0, stored.size());
        return stored;
    }();
    return bytes;
}

void BM_ShaderLoad_Ours(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = StoredForm();
    uint8_t* block = const_cast<uint8_t*>(bytes.data());
    for (auto _ : state)
    {
        MemoryCacherReadBlocks source(&block, int32_t(bytes.size()), bytes.size());
        SerializedShader form;
        BinaryReadTransfer transfer(0, kMemTempAlloc);
        transfer.GetCache().Init(source, 0, bytes.size());
        transfer.Transfer(form, "Base");
        transfer.GetCache().End();
        benchmark::DoNotOptimize(form.m_SubShaders.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ShaderLoad_Ours);

void BM_ShaderLoad_Anchor(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = StoredForm();
    for (auto _ : state)
    {
        layout::Cursor cursor(bytes.data(), bytes.size());
        layout::ParsedForm form = layout::ReadParsedForm(cursor);
        layout::InternLayoutNames(form);
        benchmark::DoNotOptimize(form.subShaders.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ShaderLoad_Anchor);
}
