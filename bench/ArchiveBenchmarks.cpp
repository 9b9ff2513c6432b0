// Reading a member through the data archive against the same work done by hand: a plain member
// against a loose file of the same bytes, an LZ4 or LZMA member against reading the same blocks
// from a loose file and decoding each with the codec called directly; and the engine's block
// decoders against the codecs called directly.
#include <benchmark/benchmark.h>
#include <algorithm>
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
    // Every block of the member stored by each codec, one after another in a loose file.
    std::vector<uint32_t> lz4BlockSizes;
    std::vector<uint32_t> lzmaBlockSizes;
    // Where both sides of a decode comparison decode to: one buffer, so that neither side's
    // figure depends on where the allocator happened to place a buffer of its own (the same
    // decode of the same block varied with it from one side to the other).
    std::vector<uint8_t> decoded;
};

// Writes the member's blocks compressed one by one to a loose file and keeps their sizes.
void WriteCompressedBlocks(Fixture& fixture, uint32_t type, const char* name, std::vector<uint32_t>& sizes)
{
    std::string path = fixture.folder + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    dynamic_array<uint8_t> block(kMemFile);
    for (size_t offset = 0; offset < kMemberSize; offset += kBlockSize)
    {
        CompressArchiveBlock(type, fixture.member.data() + offset, kBlockSize, block);
        fwrite(block.data(), 1, block.size(), file);
        sizes.push_back(uint32_t(block.size()));
    }
    fclose(file);
}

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
    fixture->decoded.resize(kBlockSize);
    CompressArchiveBlock(kArchiveCompressionLz4HC, fixture->member.data(), kBlockSize, fixture->lz4Block);
    CompressArchiveBlock(kArchiveCompressionLzma, fixture->member.data(), kBlockSize, fixture->lzmaBlock);
    WriteCompressedBlocks(*fixture, kArchiveCompressionLz4HC, "lz4.blocks", fixture->lz4BlockSizes);
    WriteCompressedBlocks(*fixture, kArchiveCompressionLzma, "lzma.blocks", fixture->lzmaBlockSizes);
    return *fixture;
}

// The buffer a read is delivered into, starting on a page boundary. The kernel's copy from the
// page cache runs several times slower when the destination starts a few dozen bytes after the
// source modulo 4 KiB; where a heap buffer lands depends on what the process freed before, so the
// same read swung from one process to the next. On a page boundary neither the loose file (data
// at offset 0) nor an archive member lies in that band.
struct PageAlignedBuffer
{
    explicit PageAlignedBuffer(size_t size) : storage(size + kPage) {}
    uint8_t* data() { return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + kPage - 1) & ~uintptr_t(kPage - 1)); }

    static constexpr size_t kPage = 4096;
    std::vector<uint8_t> storage;
};

void ReadWhole(benchmark::State& state, FileSystemEntry entry)
{
    size_t chunk = size_t(state.range(0));
    PageAlignedBuffer buffer(chunk);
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

// ratio-target: ReadPlain <= 1.2
void BM_ReadPlain_Ours(benchmark::State& state) { ReadWhole(state, ArchiveMember("plain.zelko3d")); }

void BM_ReadPlain_Anchor(benchmark::State& state)
{
    ReadWhole(state, FileSystemEntry((GetFixture().folder + "/loose").c_str()));
}

void* DirectAlloc(void*, size_t size) { return malloc(size); }
void DirectFree(void*, void* address) { free(address); }

int DecodeLz4Block(const uint8_t* source, uint32_t sourceSize, uint8_t* out)
{
    return LZ4_decompress_safe(reinterpret_cast<const char*>(source), reinterpret_cast<char*>(out), int(sourceSize), int(kBlockSize));
}

int DecodeLzmaBlock(const uint8_t* source, uint32_t sourceSize, uint8_t* out)
{
    ISzAlloc allocator = {DirectAlloc, DirectFree};
    SizeT outSize = kBlockSize;
    SizeT inSize = sourceSize - LZMA_PROPS_SIZE;
    ELzmaStatus status;
    SRes result = LzmaDecode(out, &outSize, source + LZMA_PROPS_SIZE, &inSize, source, LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &allocator);
    return result == SZ_OK ? int(outSize) : -1;
}

// What a reader of compressed blocks cannot avoid: read each stored block from the file, decode
// it with the codec, and hand the caller its bytes in chunks of the requested size.
void ReadAndDecodeBlocks(benchmark::State& state, const char* name, const std::vector<uint32_t>& sizes,
                         int (*decode)(const uint8_t*, uint32_t, uint8_t*))
{
    size_t chunk = size_t(state.range(0));
    std::string path = GetFixture().folder + "/" + name;
    std::vector<uint8_t> stored(kBlockSize * 2);
    std::vector<uint8_t> block(kBlockSize);
    PageAlignedBuffer buffer(chunk);
    for (auto _ : state)
    {
        FILE* file = fopen(path.c_str(), "rb");
        if (file == nullptr)
        {
            state.SkipWithError("open failed");
            return;
        }
        uint64_t total = 0;
        size_t pending = 0;
        for (uint32_t size : sizes)
        {
            if (size > stored.size() || fread(stored.data(), 1, size, file) != size || decode(stored.data(), size, block.data()) != int(kBlockSize))
            {
                fclose(file);
                state.SkipWithError("read or decode failed");
                return;
            }
            for (size_t at = 0; at < kBlockSize;)
            {
                size_t piece = std::min(chunk - pending, size_t(kBlockSize) - at);
                memcpy(buffer.data() + pending, block.data() + at, piece);
                at += piece;
                pending += piece;
                if (pending == chunk)
                {
                    benchmark::DoNotOptimize(buffer.data());
                    total += pending;
                    pending = 0;
                }
            }
        }
        total += pending;
        fclose(file);
        if (total != kMemberSize)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemberSize));
}

// ratio-target: ReadLz4 <= 1.25
void BM_ReadLz4_Ours(benchmark::State& state) { ReadWhole(state, ArchiveMember("lz4.zelko3d")); }
void BM_ReadLz4_Anchor(benchmark::State& state) { ReadAndDecodeBlocks(state, "lz4.blocks", GetFixture().lz4BlockSizes, &DecodeLz4Block); }

// ratio-target: ReadLzma <= 1.1
void BM_ReadLzma_Ours(benchmark::State& state) { ReadWhole(state, ArchiveMember("lzma.zelko3d")); }
void BM_ReadLzma_Anchor(benchmark::State& state) { ReadAndDecodeBlocks(state, "lzma.blocks", GetFixture().lzmaBlockSizes, &DecodeLzmaBlock); }

// ratio-target: Lz4Decode <= 1.1
void BM_Lz4Decode_Ours(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    Lz4Decompressor decompressor;
    std::vector<uint8_t>& out = fixture.decoded;
    for (auto _ : state)
    {
        uint64_t srcSize = fixture.lz4Block.size();
        uint64_t dstSize = kBlockSize;
        decompressor.Decompress(fixture.lz4Block.data(), &srcSize, out.data(), &dstSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}

void BM_Lz4Decode_Anchor(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    std::vector<uint8_t>& out = fixture.decoded;
    for (auto _ : state)
    {
        LZ4_decompress_safe(reinterpret_cast<const char*>(fixture.lz4Block.data()), reinterpret_cast<char*>(out.data()),
                            int(fixture.lz4Block.size()), int(kBlockSize));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}

// ratio-target: LzmaDecode <= 1.1
void BM_LzmaDecode_Ours(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    LzmaDecompressor decompressor;
    std::vector<uint8_t>& out = fixture.decoded;
    for (auto _ : state)
    {
        uint64_t srcSize = fixture.lzmaBlock.size();
        uint64_t dstSize = kBlockSize;
        decompressor.Decompress(fixture.lzmaBlock.data(), &srcSize, out.data(), &dstSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlockSize);
}

void BM_LzmaDecode_Anchor(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    ISzAlloc allocator = { DirectAlloc, DirectFree };
    std::vector<uint8_t>& out = fixture.decoded;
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

BENCHMARK(BM_ReadPlain_Ours)->Arg(64 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlain_Anchor)->Arg(64 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLz4_Ours)->Arg(64 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLz4_Anchor)->Arg(64 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLzma_Ours)->Arg(64 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLzma_Anchor)->Arg(64 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4Decode_Ours);
BENCHMARK(BM_Lz4Decode_Anchor);
BENCHMARK(BM_LzmaDecode_Ours);
BENCHMARK(BM_LzmaDecode_Anchor);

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
