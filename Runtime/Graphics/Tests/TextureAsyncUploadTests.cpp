// Asynchronous uploads of textures over the recording device: the request a texture fills (its
// settings word, flag byte and 2D part), streamed textures read without their bytes and queued at
// load, the handles' completion, and the paths of bringing a streamed texture back.
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Offsets in the stored form of a texture named "Tex": the downscale-fallback flag, and the
// "image data" size after which the bytes and then the streamed range follow.
constexpr size_t kDownscaleFallbackAt = 12;
constexpr size_t kDataSizeAt = 16 + 68;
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

    // The stored form of the texture with its bytes moved out to the streamed range (offset,
    // size), as the data builder stores large textures.
    static std::vector<uint8_t> StreamedForm(Texture2D& texture, uint32_t offset, uint32_t size, bool downscaleFallback = false)
    {
        std::vector<uint8_t> bytes = WriteObjectBytes(texture);
        bytes.resize(kDataSizeAt);
        const auto add = [&](uint32_t value) {
            const size_t at = bytes.size();
            bytes.resize(at + 4);
            std::memcpy(bytes.data() + at, &value, 4);
        };
        add(0); // no bytes of its own
        add(offset);
        add(size);
        add(uint32_t(std::strlen(kStreamPath)));
        bytes.insert(bytes.end(), kStreamPath, kStreamPath + std::strlen(kStreamPath));
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        bytes[kDownscaleFallbackAt] = downscaleFallback ? 1 : 0;
        return bytes;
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
// read of its range; bringing it to the device waits for that request, which no reader serves in
// this build: the wait ends it as a failed read.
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
            PokeInt32(bytes, kDataSizeAt, c.ownBytes);
            bytes.insert(bytes.begin() + long(kDataSizeAt + 4), size_t(c.ownBytes), uint8_t(1));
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
