// Asynchronous uploads of textures over the recording device: the request a texture fills (its
// settings word, flag byte and 2D part), streamed textures read without their bytes and queued at
// load, their ranges read from the resource file and uploaded, the handles' completion, failed
// reads, the preload manager's wait, and the paths of bringing a streamed texture back.
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Graphics/Tests/StreamedTextureForm.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char kStreamPath[] = "/nonexistent/Textures.resS";

class TextureAsyncUpload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearLogOnceMessages();
        m_Caps.Caps().npotSupport = 2;
        m_Caps.Caps().maxTextureSize = 16384;
        for (uint32_t& usage : m_Caps.Caps().formatUsage)
            usage = 0xFFFFFFFFu;
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
        {
            // No request outlives its test.
            AsyncUploadManager::Instance().CompleteUnread(texture->GetAsyncUploadHandle());
            DeleteObject(texture);
        }
    }

    Texture2D* Made(int width, int height, bool mips)
    {
        Texture2D* texture = CreateObject<Texture2D>();
        m_Textures.push_back(texture);
        texture->SetName("Tex");
        EXPECT_TRUE(texture->ValidateAndAllocate(width, height, kTexFormatRGBA32, mips ? Texture2D::kFlagMipChain : 0, 1, -1));
        return texture;
    }

    static std::vector<uint8_t> StreamedForm(Texture2D& texture, uint32_t offset, uint32_t size, bool downscaleFallback = false,
                                             const std::string& path = kStreamPath)
    {
        return StreamedTextureForm::Of(texture, offset, size, path, downscaleFallback);
    }

    Texture2D* Loaded(const std::vector<uint8_t>& bytes)
    {
        Texture2D* texture = CreateObject<Texture2D>();
        m_Textures.push_back(texture);
        ReadObjectBytes(*texture, bytes);
        return texture;
    }

    static const TextureUploadInstruction& InstructionOf(const Texture& texture)
    {
        return *static_cast<const TextureUploadInstruction*>(texture.GetAsyncUploadHandle().request->callbacks.userData);
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    std::vector<Texture2D*> m_Textures;
};

TEST_F(TextureAsyncUpload, TheRequestCarriesThePackedSettingsWordAndFlagByte)
{
    Texture2D* texture = Made(64, 32, true);
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_Aniso = 5;
    settings.m_FilterMode = kTexFilterTrilinear;
    settings.m_WrapU = kTexWrapClamp;
    settings.m_WrapV = kTexWrapMirror;
    settings.m_WrapW = kTexWrapMirrorOnce;
    settings.m_MipBias = -0.5f;
    texture->SetUsageMode(3);
    texture->SetStoredColorSpace(1);
    TextureUploadInstruction request;
    request.readBuffer = reinterpret_cast<uint8_t*>(&request);
    texture->FillAsyncUploadRequest(request, 0);
    EXPECT_EQ(request.settings, 7u | 5u << 8 | 2u << 14 | 3u << 18 | 2u << 22 | 1u << 25 | 2u << 27 | 3u << 29);
    EXPECT_EQ(request.flags, TextureUploadInstruction::kFlagHasMips) << "the colour space counts only while rendering in linear space";
    EXPECT_EQ(request.textureID, uint32_t(texture->GetMainTextureID()));
    EXPECT_EQ(request.name, core::string("Tex"));
    EXPECT_EQ(request.forcedFallbackFormat, 4);
    EXPECT_EQ(request.dataWidth, 64);
    EXPECT_EQ(request.dataHeight, 32);
    EXPECT_EQ(request.mipBias, -0.5f);
    EXPECT_EQ(request.imageCount, 1u);
    EXPECT_EQ(request.readBuffer, nullptr) << "the data pointers are cleared";
    EXPECT_EQ(request.format, kTexFormatRGBA32);
    EXPECT_EQ(request.imageSize, ComputeMipChainByteSize(64, 32, kTexFormatRGBA32, 7));

    // Two levels skipped: the range starts past them and the sizes and count follow.
    TextureUploadInstruction skipped;
    texture->FillAsyncUploadRequest(skipped, 2);
    EXPECT_EQ(skipped.width, 16);
    EXPECT_EQ(skipped.height, 8);
    EXPECT_EQ(skipped.fileOffset, uint32_t((64 * 32 + 32 * 16) * 4));
    EXPECT_EQ(skipped.GetMipCount(), 5);
    EXPECT_EQ(skipped.mipsToSkip, 2);
    EXPECT_EQ(skipped.imageSize, ComputeMipChainByteSize(16, 8, kTexFormatRGBA32, 5));
    EXPECT_TRUE(texture->IsUploaded()) << "the request stands for the upload";
}

// A size the device cannot take asks for the CPU conversion into the upload's two buffers and a
// copy to the second handle, as the direct upload makes them.
TEST_F(TextureAsyncUpload, ASizeTheDeviceCannotTakeAsksForConversionAndThePaddedCopy)
{
    m_Caps.Caps().npotSupport = 0;
    Texture2D* texture = Made(100, 60, false);
    TextureUploadInstruction request;
    texture->FillAsyncUploadRequest(request, 0);
    EXPECT_EQ(request.flags, TextureUploadInstruction::kFlagConvertOnCPU | TextureUploadInstruction::kFlagSecondaryCopy);
    EXPECT_EQ(request.decompressedImage.width, 128);
    EXPECT_EQ(request.decompressedImage.height, 64);
    EXPECT_EQ(request.decompressedImage.format, kTexFormatRGBA32);
    EXPECT_EQ(request.decompressedImage.imageSize, uint64_t(128 * 64 * 4));
    EXPECT_EQ(request.secondaryImage.width, 128);
    EXPECT_EQ(request.secondaryTextureID, texture->GetPaddedTextureID());
    EXPECT_TRUE(texture->HasPaddedCopy());
    const TextureUploadSizes sizes = ComputeTextureUploadSizes(request);
    EXPECT_EQ(sizes.dataSize, uint64_t(100 * 60 * 4));
    EXPECT_EQ(sizes.secondaryOffset, sizes.dataSize + 4 + 128 * 64 * 4 + 4) << "each buffer followed by one spare pixel";
    EXPECT_EQ(sizes.total, sizes.secondaryOffset + 128 * 64 * 4 + 4);

    m_Caps.Caps().npotSupport = 2;
    Texture2D* fits = Made(100, 60, false);
    TextureUploadInstruction plain;
    fits->FillAsyncUploadRequest(plain, 0);
    EXPECT_EQ(plain.flags, 0);
    EXPECT_FALSE(fits->HasPaddedCopy());
}

// A streamed texture loads its layout without bytes and, at the threaded load step, queues the
// read of its range; bringing it to the device waits for that request, whose file does not exist:
// the read fails with its message and nothing is uploaded.
TEST_F(TextureAsyncUpload, AStreamedTextureQueuesItsReadAndItsReuploadWaitsForIt)
{
    Texture2D* source = Made(8, 4, true);
    const uint32_t chain = uint32_t(ComputeMipChainByteSize(8, 4, kTexFormatRGBA32, 4));
    const std::vector<uint8_t> stored = StreamedForm(*source, 4096, chain, true);
    LogCapture readLog;
    Texture2D* texture = Loaded(stored);
    EXPECT_TRUE(readLog.Entries().empty()) << readLog.Messages().size();
    ASSERT_TRUE(texture->HasStreamedData());
    EXPECT_EQ(texture->GetStreamData().offset, 4096u);
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->GetMipCount(), 4);
    EXPECT_EQ(texture->GetImageData(), nullptr) << "the bytes stay in the file";
    EXPECT_EQ(WriteObjectBytes(*texture), stored) << "the layout and range are written again as read";

    texture->OnAfterLoadThreaded();
    ASSERT_FALSE(texture->GetAsyncUploadHandle().IsNull());
    EXPECT_FALSE(texture->IsAsyncUploadDone());
    const TextureUploadInstruction& request = InstructionOf(*texture);
    EXPECT_EQ(request.path, core::string(kStreamPath));
    EXPECT_EQ(request.fileOffset, 4096u);
    EXPECT_EQ(request.imageSize, uint64_t(chain));
    EXPECT_EQ(request.GetMipCount(), 4);
    EXPECT_EQ(request.flags, TextureUploadInstruction::kFlagHasMips | TextureUploadInstruction::kFlagDownscaleFallback);
    const AsyncUploadRequest& queued = *texture->GetAsyncUploadHandle().request;
    EXPECT_EQ(queued.dataSize, chain);
    EXPECT_EQ(queued.extraSize, 4u) << "one spare pixel, rounded to 4";

    LogCapture log;
    texture->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(texture->IsAsyncUploadDone());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"async texture load: failed to load Tex from /nonexistent/Textures.resS\n"}));
    EXPECT_EQ(Texture::FindByTextureID(uint32_t(texture->GetMainTextureID())), texture);
    EXPECT_EQ(texture->GetSharedTextureData(), nullptr) << "the layout-only record goes";
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 0);

    // Done, a second reupload asks nothing more.
    LogCapture again;
    EXPECT_TRUE(texture->ReuploadToDevice());
    EXPECT_TRUE(again.Entries().empty());
}

TEST_F(TextureAsyncUpload, ReuploadingWithoutStreamedDataOrWithoutARequestFails)
{
    Texture2D* plain = Made(4, 4, false);
    {
        LogCapture log;
        EXPECT_FALSE(plain->ReuploadToDevice());
        EXPECT_FALSE(plain->UploadAsync(0));
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_TRUE(plain->IsAsyncUploadDone());
    }

    Texture2D* source = Made(4, 4, false);
    Texture2D* streamed = Loaded(StreamedForm(*source, 0, 64));
    LogCapture log;
    streamed->OnAfterLoad(kDefaultAwakeFromLoad); // no threaded step: nothing was queued
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"No texture data available. Please mark the texture readable or don't instantiate it."}));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].instanceID, streamed->GetInstanceID());
    EXPECT_FALSE(streamed->IsUploaded());
}

TEST_F(TextureAsyncUpload, StreamedRangesThatContradictTheLayoutQueueNoRead)
{
    Texture2D* source = Made(4, 4, false);
    struct Case
    {
        const char* what;
        uint32_t size;
        int32_t ownBytes;
    } cases[] = {
        {"a range one byte short", 63, 0},
        {"a range one byte long", 65, 0},
        {"bytes of its own besides", 64, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = StreamedForm(*source, 0, c.size);
        if (c.ownBytes != 0)
        {
            PokeInt32(bytes, StreamedTextureForm::kDataSizeAt, c.ownBytes);
            bytes.insert(bytes.begin() + long(StreamedTextureForm::kDataSizeAt + 4), size_t(c.ownBytes), uint8_t(1));
        }
        LogCapture log;
        Texture2D* texture = Loaded(bytes);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("does not fit its size"), std::string::npos);
        EXPECT_FALSE(texture->HasStreamedData());
        EXPECT_EQ(texture->GetSharedTextureData(), nullptr);
        texture->OnAfterLoadThreaded();
        EXPECT_TRUE(texture->GetAsyncUploadHandle().IsNull());
    }
}

// Records are reused, but a version only grows: a handle taken before the reuse stays done.
TEST(AsyncUploadManager, AHandleStaysDoneWhenItsRecordIsReused)
{
    AsyncUploadManager& manager = AsyncUploadManager::Instance();
    struct Seen
    {
        int failedReads = 0;
    } seen;
    AsyncUploadCallbacks callbacks;
    callbacks.readDone = [](bool succeeded, const AsyncUploadBuffers* buffers) {
        if (!succeeded)
            ++static_cast<Seen*>(buffers->userData)->failedReads;
        return JobFence();
    };
    callbacks.userData = &seen;
    const int pendingBefore = manager.GetPendingCount();
    const AsyncUploadHandle first = manager.QueueUpload("a", 0, 16, 0, callbacks);
    EXPECT_FALSE(manager.IsUploadDone(first));
    EXPECT_EQ(manager.GetPendingCount(), pendingBefore + 1);
    manager.CompleteUnread(first);
    EXPECT_TRUE(manager.IsUploadDone(first));
    EXPECT_EQ(seen.failedReads, 1);

    const AsyncUploadHandle second = manager.QueueUpload("b", 0, 16, 0, callbacks);
    EXPECT_EQ(second.request, first.request) << "the freed record is taken again";
    EXPECT_NE(second.version, first.version);
    EXPECT_TRUE(manager.IsUploadDone(first));
    EXPECT_FALSE(manager.IsUploadDone(second));
    manager.WaitForUpload(nullptr, second, 4);
    EXPECT_TRUE(manager.IsUploadDone(second));
    manager.CompleteUnread(second);
    EXPECT_EQ(seen.failedReads, 2) << "a completed request is not completed twice";
    EXPECT_EQ(manager.GetPendingCount(), pendingBefore);
    EXPECT_TRUE(manager.IsUploadDone(AsyncUploadHandle())) << "nothing pending";
}
}

namespace
{
// A resource file in a temporary folder: bytes appended at 16-byte boundaries, with filler between.
struct ResourceFile
{
    TemporaryFolder folder{"resS"};
    std::vector<uint8_t> bytes;

    uint32_t Append(const std::vector<uint8_t>& data)
    {
        while (bytes.size() % 16 != 0 || bytes.empty())
            bytes.push_back(0xEE);
        const uint32_t offset = uint32_t(bytes.size());
        bytes.insert(bytes.end(), data.begin(), data.end());
        return offset;
    }
    std::string Write()
    {
        bytes.push_back(0xEE);
        return folder.Write("level1.resS", bytes.data(), bytes.size());
    }
};

std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = uint8_t(seed + i * 7);
    return data;
}
}

// Each streamed texture queues one request for its range; the slices read the range from the
// resource file, upload exactly those bytes under the texture's handle and name, and the texture
// then drops its layout-only CPU record.
TEST_F(TextureAsyncUpload, StreamedTexturesUploadTheBytesOfTheirRangesAndDropTheirCPURecord)
{
    struct Streamed
    {
        int width, height;
        bool mips, readable;
        std::vector<uint8_t> bytes;
        uint32_t offset = 0;
        Texture2D* texture = nullptr;
    } streamed[] = {{8, 4, true, false, {}}, {4, 4, false, true, {}}};
    ResourceFile file;
    for (size_t i = 0; i < 2; ++i)
    {
        Streamed& s = streamed[i];
        s.bytes = Pattern(s.mips ? ComputeMipChainByteSize(s.width, s.height, kTexFormatRGBA32, 4) : size_t(s.width * s.height * 4), uint8_t(i * 50));
        s.offset = file.Append(s.bytes);
    }
    const std::string path = file.Write();
    AsyncUploadManager& manager = AsyncUploadManager::Instance();
    const int pendingBefore = manager.GetPendingCount();
    for (Streamed& s : streamed)
    {
        Texture2D* source = Made(s.width, s.height, s.mips);
        source->m_IsReadable = s.readable;
        s.texture = Loaded(StreamedForm(*source, s.offset, uint32_t(s.bytes.size()), false, path));
        ASSERT_TRUE(s.texture->HasStreamedData());
        s.texture->OnAfterLoadThreaded();
        EXPECT_EQ(s.texture->GetAsyncUploadHandle().request->fileOffset, s.offset);
        EXPECT_EQ(s.texture->GetAsyncUploadHandle().request->dataSize, s.bytes.size());
    }
    EXPECT_EQ(manager.GetPendingCount(), pendingBefore + 2) << "one request a streamed texture";
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 0) << "nothing uploads before a slice";

    LogCapture log;
    for (Streamed& s : streamed)
        s.texture->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    EXPECT_EQ(manager.GetPendingCount(), pendingBefore);
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 2) << "each uploads once";
    for (Streamed& s : streamed)
    {
        SCOPED_TRACE(s.width);
        EXPECT_TRUE(s.texture->IsAsyncUploadDone());
        const TextureID id(s.texture->GetMainTextureID());
        const RecordingGfxDevice::Texture* uploaded = m_Device.GetTexture(id);
        ASSERT_NE(uploaded, nullptr);
        EXPECT_EQ(uploaded->width, s.width);
        EXPECT_EQ(uploaded->height, s.height);
        EXPECT_EQ(uploaded->mipCount, s.mips ? 4 : 1);
        EXPECT_EQ(uploaded->bytes, s.bytes) << "the range, and nothing around it";
        EXPECT_EQ(m_Device.GetTextureState(id).name, "Tex");
        EXPECT_EQ(Texture::FindByTextureID(uint32_t(id)), s.texture);
        EXPECT_EQ(s.texture->GetSharedTextureData(), nullptr) << "no CPU copy stays";
        EXPECT_TRUE(s.texture->IsUploaded());
    }
}

// The range is outside data: one that does not lie inside its file is neither allocated nor read,
// and fails as an unreadable file does, uploading nothing.
TEST_F(TextureAsyncUpload, ARangePastTheEndOfItsFileFailsWithTheReadMessage)
{
    ResourceFile file;
    file.Append(Pattern(40, 1));
    const std::string path = file.Write();
    Texture2D* source = Made(4, 4, false);
    Texture2D* texture = Loaded(StreamedForm(*source, 16, 64, false, path));
    ASSERT_TRUE(texture->HasStreamedData());
    texture->OnAfterLoadThreaded();
    LogCapture log;
    texture->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(texture->IsAsyncUploadDone());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"async texture load: failed to load Tex from " + path + "\n"}));
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 0);
}

// A slice of 0 ms reads and reports reads but uploads nothing; a wait still completes the
// requests, in the order they were queued, each handed the bytes of its range.
TEST(AsyncUploadManager, ZeroLengthSlicesUploadNothingAndAWaitCompletesInQueuingOrder)
{
    ResourceFile file;
    const std::vector<uint8_t> first = Pattern(100, 3), second = Pattern(36, 90);
    const uint32_t firstAt = file.Append(first), secondAt = file.Append(second);
    const std::string path = file.Write();
    struct Seen
    {
        std::vector<std::string> events;
        std::vector<std::vector<uint8_t> > reads;
    } seen;
    struct Tagged
    {
        Seen* seen;
        const char* name;
    } tags[] = {{&seen, "first"}, {&seen, "second"}};
    AsyncUploadCallbacks callbacks;
    callbacks.readDone = [](bool succeeded, const AsyncUploadBuffers* buffers) {
        const Tagged& tag = *static_cast<const Tagged*>(buffers->userData);
        tag.seen->events.push_back(std::string(succeeded ? "read " : "failed ") + tag.name);
        tag.seen->reads.emplace_back(buffers->buffer, buffers->buffer + buffers->dataSize);
        EXPECT_EQ(buffers->extraSize, 8);
        EXPECT_EQ(buffers->extraBuffer, buffers->buffer + buffers->dataSize);
        return JobFence();
    };
    callbacks.upload = [](GfxDevice*, const AsyncUploadBuffers* buffers) {
        const Tagged& tag = *static_cast<const Tagged*>(buffers->userData);
        tag.seen->events.push_back(std::string("upload ") + tag.name);
    };
    AsyncUploadManager& manager = AsyncUploadManager::Instance();
    callbacks.userData = &tags[0];
    const AsyncUploadHandle a = manager.QueueUpload(path.c_str(), firstAt, uint32_t(first.size()), 8, callbacks);
    callbacks.userData = &tags[1];
    const AsyncUploadHandle b = manager.QueueUpload(path.c_str(), secondAt, uint32_t(second.size()), 8, callbacks);

    manager.TimeSlicedUpdate(nullptr, 0, 4); // starts both reads
    while (seen.events.size() < 2)
    {
        ASSERT_TRUE(manager.WaitForOldestRead());
        manager.TimeSlicedUpdate(nullptr, 0, 4);
    }
    EXPECT_EQ(seen.events, (std::vector<std::string>{"read first", "read second"}));
    EXPECT_FALSE(manager.IsUploadDone(a));
    EXPECT_EQ(seen.reads, (std::vector<std::vector<uint8_t> >{first, second}));

    manager.WaitForUpload(nullptr, b, 4);
    EXPECT_TRUE(manager.IsUploadDone(a)) << "the earlier request completes first";
    EXPECT_TRUE(manager.IsUploadDone(b));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"read first", "read second", "upload first", "upload second"}));
}

namespace
{
// A device whose uploads run only inside a wait, so that a wait is the one way a request completes.
class WaitOnlyDevice : public RecordingGfxDevice
{
public:
    void ProcessAsyncTextureUploads(int timeSliceMs, int arg) override
    {
        if (m_Waiting)
            RecordingGfxDevice::ProcessAsyncTextureUploads(timeSliceMs, arg);
    }
    void WaitForAsyncTextureUpload(const volatile int* request, int progressValue, int arg) override
    {
        ++waits;
        m_Waiting = true;
        RecordingGfxDevice::WaitForAsyncTextureUpload(request, progressValue, arg);
        m_Waiting = false;
    }
    int waits = 0;

private:
    bool m_Waiting = false;
};

// Queues, on the loading thread, the upload of a range; integration records whether it is done.
class UploadingOperation : public PreloadManagerOperation
{
public:
    UploadingOperation(const std::string& path, uint32_t size) : PreloadManagerOperation(kMemDefault), m_Path(path), m_Size(size) {}
    void ReportTimings(float, float, float, float) override {}
    void Perform() override
    {
        AsyncUploadCallbacks callbacks;
        callbacks.upload = [](GfxDevice*, const AsyncUploadBuffers* buffers) { ++*static_cast<int*>(buffers->userData); };
        callbacks.userData = &uploads;
        handle = AsyncUploadManager::Instance().QueueUpload(m_Path.c_str(), 0, m_Size, 0, callbacks);
    }
    // Time-sliced integration may run while the loading thread still performs the operation, before
    // its uploads are queued; only the slice after it was performed and the main-thread integration
    // come after the wait.
    bool IntegrateTimeSliced(int) override
    {
        uploadsWhenLastSliced = uploads;
        return true;
    }
    void IntegrateMainThread() override { uploadsWhenIntegrated.push_back(uploads); }
    bool MustCompleteNextFrame() override { return false; }
    bool AllowsLoadAhead() override { return false; }

    int uploads = 0;
    int uploadsWhenLastSliced = -1;
    std::vector<int> uploadsWhenIntegrated;
    AsyncUploadHandle handle;

private:
    std::string m_Path;
    uint32_t m_Size;
};
}

// Once a load is performed, the preload manager waits for the uploads it queued before it
// integrates the load's objects.
TEST(AsyncUploadManager, ThePreloadManagerWaitsForALoadsUploadsBeforeIntegratingIt)
{
    ResourceFile file;
    file.Append(Pattern(48, 5));
    const std::string path = file.Write();
    WaitOnlyDevice device;
    GfxDeviceScope scope{device};
    UploadingOperation* operation = ZELKO_NEW(UploadingOperation, kMemDefault)(path, 48);
    {
        PreloadManager manager;
        manager.AddToQueue(operation);
        manager.WaitForAllOperations();
        manager.Stop();
    }
    EXPECT_EQ(operation->uploadsWhenIntegrated, std::vector<int>{1});
    EXPECT_EQ(operation->uploadsWhenLastSliced, 1);
    EXPECT_GE(device.waits, 1);
    EXPECT_TRUE(AsyncUploadManager::Instance().IsUploadDone(operation->handle));
    operation->Release();
}

// A streamed size the device cannot take is converted on the CPU by its post-read job: the padded
// copy holds the read level at the top left with its last column and row repeated, the main
// texture the level scaled to the device size.
TEST_F(TextureAsyncUpload, AConvertedStreamedTextureUploadsWhatItsJobWrote)
{
    ResourceFile file;
    const std::vector<uint8_t> level = Pattern(6 * 6 * 4, 11);
    const uint32_t offset = file.Append(level);
    const std::string path = file.Write();
    Texture2D* source = Made(6, 6, false);
    m_Caps.Caps().npotSupport = 0;
    Texture2D* texture = Loaded(StreamedForm(*source, offset, uint32_t(level.size()), false, path));
    texture->OnAfterLoadThreaded();
    ASSERT_EQ(InstructionOf(*texture).flags & TextureUploadInstruction::kFlagConvertOnCPU, TextureUploadInstruction::kFlagConvertOnCPU);
    EXPECT_EQ(GetTextureAsyncUploadHandle(texture).request, texture->GetAsyncUploadHandle().request);
    EXPECT_TRUE(GetTextureAsyncUploadHandle(nullptr).IsNull());
    LogCapture log;
    texture->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    EXPECT_TRUE(texture->IsAsyncUploadDone());
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 2) << "the main texture and the padded copy";
    const RecordingGfxDevice::Texture* padded = m_Device.GetTexture(TextureID(texture->GetPaddedTextureID()));
    const RecordingGfxDevice::Texture* main = m_Device.GetTexture(TextureID(texture->GetMainTextureID()));
    ASSERT_NE(padded, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->width, 8);
    EXPECT_EQ(main->bytes.size(), size_t(8 * 8 * 4));
    ASSERT_EQ(padded->bytes.size(), size_t(8 * 8 * 4));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const int sx = x < 6 ? x : 5, sy = y < 6 ? y : 5;
            ASSERT_EQ(std::memcmp(&padded->bytes[size_t((y * 8 + x) * 4)], &level[size_t((sy * 6 + sx) * 4)], 4), 0) << x << "," << y;
        }
    EXPECT_EQ(std::memcmp(main->bytes.data(), level.data(), 4), 0) << "the corner texel keeps its colour when scaled";
}

// Bytes that a post-read job cannot turn into texels (crunched data this build cannot decode)
// are not uploaded as texels: the upload is skipped with its message and the device texture stays.
TEST_F(TextureAsyncUpload, AFailedPostReadJobSkipsTheUploadAndKeepsTheDeviceTexture)
{
    ResourceFile file;
    const std::vector<uint8_t> bytes = Pattern(16 * 16 * 4, 2);
    const uint32_t offset = file.Append(bytes);
    const std::string path = file.Write();
    Texture2D* source = Made(16, 16, false);
    Texture2D* texture = Loaded(StreamedForm(*source, offset, uint32_t(bytes.size()), false, path));
    texture->OnAfterLoadThreaded();
    const_cast<TextureUploadInstruction&>(InstructionOf(*texture)).format = 28; // as crunched data would be
    const int deletesBefore = m_Device.CountCalls("DeleteTexture");
    LogCapture log;
    texture->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(texture->IsAsyncUploadDone());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Failed getting crunch texture info.", "DoDeCruncherJob failed.", "AsyncResourceUpload failed."}))
        << "the decoder's refusal, the job's, the upload's";
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 0);
    EXPECT_EQ(m_Device.CountCalls("DeleteTexture"), deletesBefore);
}

// Sizes are counted in 64 bits: a texture whose read and conversion room do not fit in 32 bits is
// not read at all (its request is an empty range) and fails as an unreadable range does.
TEST_F(TextureAsyncUpload, AnUploadLargerThanThirtyTwoBitsIsNotRead)
{
    Texture2D* source = Made(4, 4, false);
    // Patched to 16383 x 16383 half floats: 2 GiB stored, and twice 2 GiB of device-sized room.
    const uint32_t side = 16383, imageSize = 16383u * 16383u * 8u;
    std::vector<uint8_t> stored = StreamedForm(*source, 0, imageSize, false);
    const int32_t format = kTexFormatRGBAHalf;
    std::memcpy(&stored[16], &side, 4);
    std::memcpy(&stored[20], &side, 4);
    std::memcpy(&stored[24], &imageSize, 4);
    std::memcpy(&stored[28], &format, 4);
    m_Caps.Caps().npotSupport = 0;
    Texture2D* texture = Loaded(stored);
    ASSERT_TRUE(texture->HasStreamedData());
    texture->OnAfterLoadThreaded();
    ASSERT_FALSE(texture->GetAsyncUploadHandle().IsNull());
    EXPECT_GT(ComputeTextureUploadSizes(InstructionOf(*texture)).total, uint64_t(UINT32_MAX));
    EXPECT_EQ(texture->GetAsyncUploadHandle().request->dataSize, 0u);
    EXPECT_EQ(texture->GetAsyncUploadHandle().request->extraSize, 0u);
    LogCapture log;
    texture->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(texture->IsAsyncUploadDone());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"async texture load: failed to load Tex from /nonexistent/Textures.resS\n"}));
    EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 0);
}

// The ring as a script of allocations and releases over 16 bytes: in-order blocks, a full ring,
// the writer wrapping to the start (end marker), the reader following it, and a block as large as
// the ring once it is empty.
TEST(AsyncUploadRingBuffer, BlocksComeInOrderAndBothEndsWrap)
{
    struct Step
    {
        char op; // 'a' allocate, 'r' release
        uint32_t n;
        int offset; // of an allocation, -1 for none
        uint32_t read, write, wraps, end;
    } steps[] = {
        {'a', 6, 0, 0, 6, 0, 0},
        {'a', 6, 6, 0, 12, 0, 0},
        {'a', 6, -1, 0, 12, 0, 0}, // 4 bytes of tail, none before the reader
        {'r', 6, 0, 6, 12, 0, 0},
        {'a', 6, 0, 6, 6, 1, 12},  // the writer wraps: the tail is short, the start has room
        {'a', 1, -1, 6, 6, 1, 12}, // wrapped, the writer has met the reader
        {'r', 6, 0, 12, 6, 1, 12}, // up to the end marker
        {'r', 6, 0, 6, 6, 0, 12},  // the reader wraps after it
        {'a', 16, 0, 6, 16, 1, 6}, // empty: a block of the whole ring from the start
        {'a', 1, -1, 6, 16, 1, 6},
        {'r', 16, 0, 16, 16, 0, 6},
        {'a', 4, 0, 16, 4, 1, 16},
        {'a', 4, 4, 16, 8, 1, 16},
        {'r', 4, 0, 4, 8, 0, 16}, // the reader wraps at once: the writer left nothing before its marker
        {'r', 4, 0, 8, 8, 0, 16},
        {'r', 4, 0, 8, 8, 0, 16}, // nothing allocated: a release moves nothing
    };
    AsyncUploadRingBuffer ring(16);
    ASSERT_NE(ring.GetData(), nullptr);
    EXPECT_EQ(ring.GetCapacity(), 16u);
    int index = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "step " << index++ << " " << step.op << step.n);
        if (step.op == 'a')
        {
            uint8_t* block = ring.Allocate(step.n);
            EXPECT_EQ(block == nullptr ? -1 : int(block - ring.GetData()), step.offset);
        }
        else
            ring.Release(step.n);
        EXPECT_EQ(ring.GetReadPosition(), step.read);
        EXPECT_EQ(ring.GetWritePosition(), step.write);
        EXPECT_EQ(ring.GetWrapCount(), step.wraps);
        EXPECT_EQ(ring.GetEndMarker(), step.end);
    }
}

namespace
{
// Upload callbacks that record what they were given, by request tag.
struct Recorder
{
    struct Tag
    {
        Recorder* recorder;
        int index;
    };
    std::vector<std::string> events;
    std::vector<const uint8_t*> buffers;
    std::vector<Tag> tags;
    // A post-read job that ends only when the test lets it.
    std::atomic<bool> releaseJob{false};
    std::atomic<int> waitCallbacks{0};
    bool withJob = false;
    JobFence jobFence;

    explicit Recorder(int count)
    {
        for (int i = 0; i < count; ++i)
            tags.push_back(Tag{this, i});
        buffers.resize(size_t(count), nullptr);
    }
    ~Recorder()
    {
        releaseJob = true;
        WaitForFence(jobFence);
    }
    // The events of one kind ("read", "upload"), in order.
    std::vector<std::string> Only(const std::string& kind) const
    {
        std::vector<std::string> only;
        for (const std::string& event : events)
            if (event.compare(0, kind.size(), kind) == 0)
                only.push_back(event);
        return only;
    }
    AsyncUploadCallbacks CallbacksFor(int index)
    {
        AsyncUploadCallbacks callbacks;
        callbacks.readDone = [](bool succeeded, const AsyncUploadBuffers* buffers) {
            Tag& tag = *static_cast<Tag*>(buffers->userData);
            tag.recorder->events.push_back((succeeded ? "read " : "failed ") + std::to_string(tag.index));
            tag.recorder->buffers[size_t(tag.index)] = buffers->buffer;
            if (!tag.recorder->withJob)
                return JobFence();
            tag.recorder->jobFence = ScheduleJobFence(
                [](void* recorder) {
                    while (!static_cast<Recorder*>(recorder)->releaseJob.load())
                        std::this_thread::yield();
                },
                tag.recorder);
            return tag.recorder->jobFence;
        };
        callbacks.upload = [](GfxDevice*, const AsyncUploadBuffers* buffers) {
            Tag& tag = *static_cast<Tag*>(buffers->userData);
            tag.recorder->events.push_back("upload " + std::to_string(tag.index));
        };
        callbacks.userData = &tags[size_t(index)];
        return callbacks;
    }
};

bool InRing(const AsyncUploadManager& manager, const uint8_t* buffer, uint32_t size)
{
    const AsyncUploadRingBuffer* ring = manager.GetRingBuffer();
    return ring != nullptr && buffer >= ring->GetData() && buffer + size <= ring->GetData() + ring->GetCapacity();
}
}

// The ring exists only while uploads are pending: the first slice makes it (at least the budget, a
// power of two) and issues the reads into it; the first slice after the last completion frees it
// and zeroes the counters. A request larger than the ring waits until every earlier one completed;
// only then is the ring replaced by one that holds it.
TEST(AsyncUploadManager, TheRingLivesForOneBusySpellAndGrowsOnlyBetweenThem)
{
    constexpr uint32_t kSmall = 1000, kLarge = (1u << 20) + 4096;
    ResourceFile file;
    const std::vector<uint8_t> small = Pattern(kSmall, 4), large = Pattern(kLarge, 8);
    const uint32_t smallAt = file.Append(small), largeAt = file.Append(large);
    const std::string path = file.Write();
    AsyncUploadManager& manager = AsyncUploadManager::Instance();
    ASSERT_EQ(manager.GetPendingCount(), 0);
    manager.TimeSlicedUpdate(nullptr, 2, 1);
    EXPECT_EQ(manager.GetRingBuffer(), nullptr) << "idle: no ring";

    Recorder recorder(3);
    const AsyncUploadHandle first = manager.QueueUpload(path.c_str(), smallAt, kSmall, 24, recorder.CallbacksFor(0));
    const AsyncUploadHandle second = manager.QueueUpload(path.c_str(), largeAt, kLarge, 0, recorder.CallbacksFor(1));
    const AsyncUploadHandle third = manager.QueueUpload(path.c_str(), smallAt, kSmall, 0, recorder.CallbacksFor(2));
    EXPECT_EQ(manager.GetQueuedCount(), 3u);
    EXPECT_EQ(manager.GetRingBuffer(), nullptr) << "made by a slice, not by queuing";

    manager.TimeSlicedUpdate(nullptr, 0, 1);
    ASSERT_NE(manager.GetRingBuffer(), nullptr);
    EXPECT_EQ(manager.GetRingSize(), 1u << 20);
    EXPECT_EQ(manager.GetRingBuffer()->GetCapacity(), 1u << 20);
    EXPECT_EQ(manager.GetIssuedCount(), 1u) << "the large request waits, and the one behind it";
    EXPECT_EQ(second.request->buffer, nullptr);
    EXPECT_EQ(third.request->buffer, nullptr);

    EXPECT_TRUE(InRing(manager, first.request->buffer, kSmall + 24));
    // The slice that completes the first request finds nothing in flight: it replaces the ring and
    // issues the waiting reads into the new one.
    manager.WaitForUpload(nullptr, first, 1);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"read 0", "upload 0"}));
    ASSERT_NE(manager.GetRingBuffer(), nullptr);
    EXPECT_EQ(manager.GetRingSize(), kLarge) << "grown for the large request";
    EXPECT_EQ(manager.GetRingBuffer()->GetCapacity(), 2u << 20) << "a power of two";
    EXPECT_GE(manager.GetPeakRingSize(), kLarge);
    EXPECT_TRUE(InRing(manager, second.request->buffer, kLarge));
    EXPECT_TRUE(InRing(manager, third.request->buffer, kSmall));

    manager.WaitForUpload(nullptr, third, 1);
    EXPECT_EQ(recorder.Only("read"), (std::vector<std::string>{"read 0", "read 1", "read 2"}));
    EXPECT_EQ(recorder.Only("upload"), (std::vector<std::string>{"upload 0", "upload 1", "upload 2"}));
    EXPECT_EQ(manager.GetRingBuffer(), nullptr) << "the slice of the last completion frees it";
    EXPECT_EQ(manager.GetRingSize(), 0u);
    EXPECT_EQ(manager.GetIssuedCount(), 0u);
    EXPECT_EQ(manager.GetCompletedCount(), 0u);
    EXPECT_EQ(manager.GetQueuedCount(), 0u);
    EXPECT_TRUE(manager.IsUploadDone(second));
}

// A post-read job that is not done holds its request (and those behind it) back from upload, slice
// after slice; a wait on the device's thread runs the wait callbacks while it waits.
TEST(AsyncUploadManager, APostReadJobHoldsItsUploadAndAWaitRunsTheWaitCallbacks)
{
    ResourceFile file;
    const uint32_t at = file.Append(Pattern(64, 1));
    const std::string path = file.Write();
    RecordingGfxDevice device;
    GfxDeviceScope scope{device};
    AsyncUploadManager& manager = AsyncUploadManager::Instance();
    if (GetJobQueueThreadCount() == 0)
        FAIL() << "the test program runs job workers";
    Recorder recorder(1);
    recorder.withJob = true;
    const AsyncUploadHandle handle = manager.QueueUpload(path.c_str(), at, 64, 0, recorder.CallbacksFor(0));
    manager.TimeSlicedUpdate(&device, 1000, 4);
    while (recorder.events.empty())
    {
        ASSERT_TRUE(manager.WaitForOldestRead() || !recorder.events.empty());
        if (recorder.events.empty())
            manager.TimeSlicedUpdate(&device, 1000, 4);
    }
    ASSERT_EQ(recorder.events, std::vector<std::string>{"read 0"});
    for (int slice = 0; slice < 3; ++slice)
        manager.TimeSlicedUpdate(&device, 1000, 4);
    EXPECT_FALSE(manager.IsUploadDone(handle)) << "its job is still running";
    EXPECT_EQ(recorder.events, std::vector<std::string>{"read 0"});

    // The callback is what lets the job end: the wait could not finish without it running.
    const CallbackArray<>::FunctionWithUserData release = [](const void* userData) {
        Recorder& waiting = *static_cast<Recorder*>(const_cast<void*>(userData));
        ++waiting.waitCallbacks;
        waiting.releaseJob = true;
    };
    manager.GetWaitCallbacks().Register(release, &recorder);
    EXPECT_TRUE(IsRealGfxDeviceThread());
    device.SyncAsyncResourceUpload(handle, 4);
    manager.GetWaitCallbacks().Unregister(release, &recorder);
    EXPECT_TRUE(manager.IsUploadDone(handle));
    EXPECT_GE(recorder.waitCallbacks.load(), 1);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"read 0", "upload 0"}));
    manager.TimeSlicedUpdate(&device, 2, 4);
    EXPECT_EQ(manager.GetRingBuffer(), nullptr);
}
