// Loading a shader's parsed form: the engine's binary read of a form with 2 passes, 64 variants
// per program slot and 40 parameters per variant, against an independent reader of the same
// bytes into standard containers that interns the same names through the same property-name,
// tag and keyword calls (what a user's own loader would make of the bytes). The blob step of a
// shader read with two platforms of 64 variants per stage (choice, checks, decompression into a
// new program blob) against LZ4's own safe decoder of the same entry into a new buffer of its size;
// a program record of 40 parameters, 4 textures and 8 channels parsed by the engine against the
// independent record reader into standard containers, both interning the same keywords.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <memory>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Shaders/Tessik/GpuProgramRecord.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderProgramBlob.h"
#include "Runtime/Shaders/Tests/Support/GpuProgramRecordReader.h"
#include "Runtime/Shaders/Tests/Support/GpuProgramRecordWriter.h"
#include "Runtime/Shaders/Tests/Support/ShaderLayoutReader.h"
#include "Runtime/Shaders/Tests/Support/TestShaders.h"

// ratio-target: ShaderLoad <= 1.5
// ratio-target: ShaderBlobStep <= 1.1
// ratio-target: ProgramRecordParse <= 1.3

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

// Two platforms (OpenGL ES 3, then Metal) of 64 variants for each of two stages: each platform's
// blob of 128 records compressed as one LZ4 block.
const ShaderProgramBlobTables& TwoPlatformTables()
{
    static const ShaderProgramBlobTables tables = [] {
        std::vector<std::vector<uint8_t> > blobs;
        for (int platform = 0; platform < 2; ++platform)
        {
            std::vector<std::vector<uint8_t> > records;
            for (int variant = 0; variant < 128; ++variant)
                records.push_back(MakeTypicalGpuProgramRecord(8 + variant % 8, 2, 4, {variant % 2 != 0 ? "FOG_LINEAR" : "FOG_EXP"}));
            blobs.push_back(MakeProgramBlob(records));
        }
        ShaderProgramBlobTables made = CompressProgramBlobs({9, 14}, blobs);
        return made;
    }();
    return tables;
}

void BM_ShaderBlobStep_Ours(benchmark::State& state)
{
    const ShaderProgramBlobTables& tables = TwoPlatformTables();
    const core::string name("Bench/Shader");
    for (auto _ : state)
    {
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        ReadShaderProgramBlob(tables, kGfxRendererMetal, name, blob);
        benchmark::DoNotOptimize(blob.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tables.decompressedLengths[1]));
}
BENCHMARK(BM_ShaderBlobStep_Ours);

void BM_ShaderBlobStep_Anchor(benchmark::State& state)
{
    const ShaderProgramBlobTables& tables = TwoPlatformTables();
    const uint32_t length = tables.decompressedLengths[1];
    const char* source = reinterpret_cast<const char*>(tables.compressedBlob.data() + tables.offsets[1]);
    for (auto _ : state)
    {
        std::unique_ptr<char[]> buffer(new char[length]);
        benchmark::DoNotOptimize(LZ4_decompress_safe(source, buffer.get(), int(tables.compressedLengths[1]), int(length)));
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length));
}
BENCHMARK(BM_ShaderBlobStep_Anchor);

const std::vector<uint8_t>& BenchRecord()
{
    static const std::vector<uint8_t> bytes = MakeTypicalGpuProgramRecord(40, 4, 8, {"FOG_LINEAR", "LIGHTMAP_ON"});
    return bytes;
}

void BM_ProgramRecordParse_Ours(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = BenchRecord();
    for (auto _ : state)
    {
        uint32_t codeOffset = 0;
        std::unique_ptr<ParsedGpuProgram> parsed = ParseGpuProgramRecord(bytes.data(), bytes.data() + bytes.size(), &codeOffset);
        benchmark::DoNotOptimize(parsed.get());
    }
}
BENCHMARK(BM_ProgramRecordParse_Ours);

void BM_ProgramRecordParse_Anchor(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = BenchRecord();
    for (auto _ : state)
    {
        record::Record parsed;
        record::ReadRecord(bytes.data(), bytes.size(), parsed);
        record::InternRecordKeywords(parsed);
        benchmark::DoNotOptimize(parsed.blocks.data());
    }
}
BENCHMARK(BM_ProgramRecordParse_Anchor);
}
