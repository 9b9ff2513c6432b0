// Streamed texture uploads: 64 textures of 256 KiB in one resource file queued through the
// texture layer and sliced until done, over a null device whose 2D upload reads every byte;
// against pread of the same ranges into malloc'ed buffers one after another, every byte read once.
// The file is in the page cache on both sides (written just before, read once ahead).
// ratio-target: AsyncUpload <= 1.5
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Graphics/Tests/StreamedTextureForm.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kTextures = 64;
constexpr int kSide = 256; // RGBA32 without mips: 256 KiB
constexpr size_t kBytes = size_t(kSide) * kSide * 4;

uint64_t SumBytes(const uint8_t* data, size_t size)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    return sum;
}

// The null device, but its 2D uploads read what they are given.
class ReadingNullDevice : public NullGfxDevice
{
public:
    void UploadTexture2D(TextureID, int, GraphicsFormat, const void* data, size_t size, int, int, int, uint32_t) override
    {
        sum += SumBytes(static_cast<const uint8_t*>(data), size);
    }
    uint64_t sum = 0;
};

// The resource file in a folder of its own under /tmp, removed at the end.
struct ResourceFile
{
    std::string folder, path;
    ResourceFile()
    {
        char name[] = "/tmp/asyncuploadbench-XXXXXX";
        folder = mkdtemp(name);
        path = folder + "/bench.resS";
        std::vector<uint8_t> bytes(kBytes * kTextures);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 2654435761u >> 24);
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    ~ResourceFile()
    {
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

void BM_AsyncUpload_Ours(benchmark::State& state)
{
    ResourceFile file;
    ReadingNullDevice device;
    SetGfxDevice(&device);
    InitializeAsyncUploadManager();
    AsyncUploadManager& manager = AsyncUploadManager::Instance();
    Texture2D* source = CreateObject<Texture2D>();
    source->SetName("Tex");
    source->ValidateAndAllocate(kSide, kSide, kTexFormatRGBA32, 0, 1, -1);
    std::vector<Texture2D*> textures;
    for (int i = 0; i < kTextures; ++i)
    {
        Texture2D* texture = CreateObject<Texture2D>();
        ReadObjectBytes(*texture, StreamedTextureForm::Of(*source, uint32_t(kBytes * size_t(i)), uint32_t(kBytes), file.path));
        textures.push_back(texture);
    }
    for (auto _ : state)
    {
        AsyncUploadHandle last;
        for (Texture2D* texture : textures)
            last = QueueTextureAsyncUpload(texture, 0);
        manager.WaitForUpload(&device, last, 4);
        // The slice after the last completion frees the ring, as a frame after loading would.
        manager.TimeSlicedUpdate(&device, 2, 4);
    }
    benchmark::DoNotOptimize(device.sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes) * kTextures);
    for (Texture2D* texture : textures)
        DeleteObject(texture);
    DeleteObject(source);
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_AsyncUpload_Ours)->UseRealTime();

void BM_AsyncUpload_Anchor(benchmark::State& state)
{
    ResourceFile file;
    const int descriptor = open(file.path.c_str(), O_RDONLY);
    uint64_t sum = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kTextures; ++i)
        {
            uint8_t* buffer = static_cast<uint8_t*>(std::malloc(kBytes));
            const ssize_t read = pread(descriptor, buffer, kBytes, off_t(kBytes * size_t(i)));
            sum += SumBytes(buffer, read > 0 ? size_t(read) : 0);
            std::free(buffer);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes) * kTextures);
    close(descriptor);
}
BENCHMARK(BM_AsyncUpload_Anchor)->UseRealTime();
}
