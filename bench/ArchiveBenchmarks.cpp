// Reading a member through the data archive (plain, LZ4 and LZMA blocks) against reading the same
// bytes from a loose file, and the engine's block decoders against the codecs called directly.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lz4.h>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/File/ArchiveFileSystem.h"
#include "Runtime/File/ArchiveStorageWriter.h"
#include "Runtime/File/Decompressor.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/RuntimeInitialize.h"
extern "C" {
#include <lzma/LzmaDec.h>
}

namespace
{
constexpr size_t kMemberSize = 16u << 20;
constexpr uint32_t kBlockSize = 128 * 1024;

struct Fixture
{
    std::string folder;
    std::vector<uint8_t> member;
    ArchiveFileSystem* archives = nullptr;
    // One block of the member, stored by each codec, for the decode comparisons.
    dynamic_array<uint8_t> lz4Block;
    dynamic_array<uint8_t> lzmaBlock;
};

Fixture& GetFixture()
{
    static Fixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    fixture = new Fixture();
    char pattern[] = "/tmp/zelko-archive-bench-XXXXXX";
    fixture->folder = mkdtemp(pattern);
    // Text-like runs mixed with noise: both codecs find matches and literals.
    fixture->member.resize(kMemberSize);
    uint32_t state = 7;
    for (size_t i = 0; i < kMemberSize; ++i)
    {
        state = state * 1103515245u + 12345u;
        fixture->member[i] = (i / 256) % 4 == 0 ? uint8_t(state >> 24) : uint8_t("engine data "[(i + (state >> 29)) % 12]);
    }
    std::string loose = fixture->folder + "/loose";
    FILE* file = fopen(loose.c_str(), "wb");
    fwrite(fixture->member.data(), 1, kMemberSize, file);
    fclose(file);
    fixture->archives = ZELKO_NEW(ArchiveFileSystem, kMemFile)(kMemFile, fixture->folder.c_str());
    const struct { const char* name; uint32_t type; } kinds[] = {
        {"plain.zelko3d", kArchiveCompressionNone}, {"lz4.zelko3d", kArchiveCompressionLz4HC}, {"lzma.zelko3d", kArchiveCompressionLzma}};
    for (const auto& kind : kinds)
    {
        ArchiveStorageWriter writer(kMemFile);
        std::string name = std::string(kind.name) + ".member";
        writer.AddFile(name.c_str(), fixture->member.data(), kMemberSize);
        ArchiveWriteSettings settings;
        settings.blockCompression = kind.type;
        settings.blockSize = kBlockSize;
        std::string path = fixture->folder + "/" + kind.name;
        writer.WriteToFile(path.c_str(), settings);
        fixture->archives->Mount(path.c_str(), nullptr);
    }
    CompressArchiveBlock(kArchiveCompressionLz4HC, fixture->member.data(), kBlockSize, fixture->lz4Block);
    CompressArchiveBlock(kArchiveCompressionLzma, fixture->member.data(), kBlockSize, fixture->lzmaBlock);
    return *fixture;
}

void ReadWhole(benchmark::State& state, FileSystemEntry entry)
{
    size_t chunk = size_t(state.range(0));
    std::vector<uint8_t> buffer(chunk);
    for (auto _ : state)
    {
        FileAccessor file;
        if (!file.Open(entry, kFileAccessRead))
        {
            state.SkipWithError("open failed");
            return;
        }
        uint64_t total = 0;
        uint64_t bytesRead = 0;
        while (file.Read(chunk, buffer.data(), &bytesRead) && bytesRead > 0)
            total += bytesRead;
        benchmark::DoNotOptimize(buffer.data());
        if (total != kMemberSize)
            state.SkipWithError("short read");
        file.Close();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemberSize));
}

FileSystemEntry ArchiveMember(const char* archive)
{
    Fixture& fixture = GetFixture();
    FileSystemEntry entry;
    std::string path = fixture.folder + "/" + archive + ".member";
    strncpy(entry.m_Path, path.c_str(), kFileSystemMaxPath - 1);
    fixture.archives->Attach(entry);
    return entry;
}

void BM_ReadLooseFile(benchmark::State& state)
{
    ReadWhole(state, FileSystemEntry((GetFixture().folder + "/loose").c_str()));
}

void BM_ReadArchivePlain(benchmark::State& state) { ReadWhole(state, ArchiveMember("plain.zelko3d")); }
void BM_ReadArchiveLz4(benchmark::State& state) { ReadWhole(state, ArchiveMember("lz4.zelko3d")); }
void BM_ReadArchiveLzma(benchmark::State& state) { ReadWhole(state, ArchiveMember("lzma.zelko3d")); }

void BM_Lz4DecodeEngine(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    Lz4Decompressor decompressor;
    std::vector<uint8_t> out(kBlockSize);
    for (auto _ : state)
    {
        uint64_t srcSize = fixture.lz4Block.size();
        uint64_t dstSize = kBlockSize;
        decompressor.Decompress(fixture.lz4Block.data(), &srcSize, out.data(), &dstSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}

void BM_Lz4DecodeDirect(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    std::vector<uint8_t> out(kBlockSize);
    for (auto _ : state)
    {
        LZ4_decompress_safe(reinterpret_cast<const char*>(fixture.lz4Block.data()), reinterpret_cast<char*>(out.data()),
                            int(fixture.lz4Block.size()), int(kBlockSize));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}

void BM_LzmaDecodeEngine(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    LzmaDecompressor decompressor;
    std::vector<uint8_t> out(kBlockSize);
    for (auto _ : state)
    {
        uint64_t srcSize = fixture.lzmaBlock.size();
        uint64_t dstSize = kBlockSize;
        decompressor.Decompress(fixture.lzmaBlock.data(), &srcSize, out.data(), &dstSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}

void* DirectAlloc(void*, size_t size) { return malloc(size); }
void DirectFree(void*, void* address) { free(address); }

void BM_LzmaDecodeDirect(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    ISzAlloc allocator = { DirectAlloc, DirectFree };
    std::vector<uint8_t> out(kBlockSize);
    for (auto _ : state)
    {
        SizeT outSize = kBlockSize;
        SizeT inSize = fixture.lzmaBlock.size() - LZMA_PROPS_SIZE;
        ELzmaStatus status;
        LzmaDecode(out.data(), &outSize, fixture.lzmaBlock.data() + LZMA_PROPS_SIZE, &inSize, fixture.lzmaBlock.data(),
                   LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &allocator);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}
}

BENCHMARK(BM_ReadLooseFile)->Arg(64 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArchivePlain)->Arg(64 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArchiveLz4)->Arg(64 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArchiveLzma)->Arg(64 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4DecodeEngine);
BENCHMARK(BM_Lz4DecodeDirect);
BENCHMARK(BM_LzmaDecodeEngine);
BENCHMARK(BM_LzmaDecodeDirect);

int main(int argc, char** argv)
{
    RuntimeInitialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Fixture& fixture = GetFixture();
    std::string command = "rm -rf '" + fixture.folder + "'";
    return system(command.c_str()) == 0 ? 0 : 1;
}
