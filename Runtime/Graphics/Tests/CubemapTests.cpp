// Cube maps and cube-map arrays: the creation checks with their texts, the one cube upload (six
// faces, clamped wraps, the CPU copy dropped when not readable), the array's block and upload; and
// the script creation of cube maps, volumes and 2D arrays, whose failures leave no object behind.
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kTexFormatDXT1Block = 10;

class CubeTexture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps.Caps().hasCubemapArrayTexture = true;
        m_Caps.Caps().has3DTextures = true;
        m_Caps.Caps().has2DArrayTextures = true;
        m_Caps.Caps().maxTextureSize = 4096;
        m_Caps.Caps().maxTextureArraySlices = 2048;
        m_Caps.Caps().npotSupport = 2;
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    template<class T>
    T* Made()
    {
        T* texture = CreateObject<T>();
        texture->Reset();
        texture->SetName("Cube");
        m_Objects.push_back(texture);
        return texture;
    }
    static int CountContaining(const LogCapture& log, const std::string& text)
    {
        int count = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            count += entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    std::vector<Object*> m_Objects;
};

TEST_F(CubeTexture, CreationChecksSidesAndSquarenessBeforeTheImageStorage)
{
    struct Case
    {
        int width, height, mipCount, npotSupport;
        int32_t format;
        const char* text; // null: accepted
    };
    const Case cases[] = {
        {512, 256, -1, 2, kTexFormatRGBA32, "Cubemap faces must be square"},
        {100, 100, 1, 1, kTexFormatRGBA32, nullptr},
        {100, 100, 8, 1, kTexFormatRGBA32, "NPOT Cubemaps are not supported"},
        {100, 100, -1, 1, kTexFormatRGBA32, nullptr},
        {100, 100, 1, 0, kTexFormatRGBA32, "NPOT Cubemaps are not supported"},
        {64, 64, 7, 0, kTexFormatRGBA32, nullptr},
        {16, 16, 1, 2, 99, "Invalid texture format (99) for Texture2D"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " mips " << c.mipCount << " npot " << c.npotSupport);
        m_Caps.Caps().npotSupport = c.npotSupport;
        Cubemap* cube = Made<Cubemap>();
        LogCapture log;
        const bool made = cube->ValidateAndAllocate(c.width, c.height, c.format, c.mipCount > 1 ? 1 : 0, 1, c.mipCount);
        EXPECT_EQ(made, c.text == nullptr);
        if (c.text != nullptr)
        {
            EXPECT_EQ(CountContaining(log, c.text), 1);
            EXPECT_EQ(cube->GetSharedTextureData(), nullptr) << "a refused cube keeps what it had";
            continue;
        }
        EXPECT_EQ(cube->GetImageCount(), 6) << "six faces whatever the image count asked";
        EXPECT_EQ(cube->GetDimension(), kTexDimCUBE);
        EXPECT_EQ(cube->GetDataWidth(), c.width);
        EXPECT_EQ(cube->GetDataHeight(), c.width);
        EXPECT_EQ(cube->GetLayerCount(), 6);
    }
}

TEST_F(CubeTexture, UploadSendsSixFacesInOneCallClampsAndDropsTheCopyWhenNotReadable)
{
    for (const bool readable : {true, false})
    {
        SCOPED_TRACE(readable ? "readable" : "not readable");
        m_Device.ClearCalls();
        Cubemap* cube = Made<Cubemap>();
        ASSERT_TRUE(cube->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 1, 6, -1));
        cube->SetWrapMode(kTexWrapRepeat);
        cube->m_IsReadable = readable;
        const SharedTextureData* data = cube->GetSharedTextureData();
        ASSERT_NE(data, nullptr);
        const uint64_t faceSize = data->GetImageSize();
        EXPECT_EQ(faceSize, uint64_t(64 + 16 + 4)) << "each face carries its mip chain";
        // Face k's first byte k, so the order of the faces shows in the upload.
        uint8_t* bytes = const_cast<uint8_t*>(cube->GetImageData());
        for (int face = 0; face < 6; ++face)
            bytes[face * faceSize] = uint8_t(face + 1);
        const std::vector<uint8_t> expected(bytes, bytes + 6 * faceSize);
        cube->Apply(true, false);

        const std::vector<RecordingGfxDevice::Call> uploads = m_Device.FindCalls("UploadTextureCube");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 0);
        const RecordingGfxDevice::Texture* uploaded = m_Device.GetTexture(TextureID(cube->GetMainTextureID()));
        ASSERT_NE(uploaded, nullptr);
        ASSERT_EQ(uploaded->bytes.size(), expected.size());
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(uploaded->bytes[face * faceSize], uint8_t(face + 1)) << "face " << face;
        EXPECT_EQ(uploaded->width, 4);
        EXPECT_NE(uploads[0].args.find(std::to_string(faceSize)), std::string::npos) << uploads[0].args;
        EXPECT_EQ(cube->GetWrapModeU(), kTexWrapClamp);
        EXPECT_EQ(cube->GetWrapModeV(), kTexWrapClamp);
        EXPECT_EQ(cube->GetWrapModeW(), kTexWrapClamp);
        EXPECT_TRUE(cube->IsUploaded());
        EXPECT_EQ(cube->GetSharedTextureData() != nullptr, readable);
        EXPECT_EQ(Texture::FindByTextureID(uint32_t(cube->GetMainTextureID())), cube);
        EXPECT_EQ(m_Device.GetTextureState(TextureID(cube->GetMainTextureID())).name, "Cube");
    }
}

TEST_F(CubeTexture, MipRebuildRefusesCompressedFormatsAndUploadRefusesMissingFaces)
{
    Cubemap* compressed = Made<Cubemap>();
    ASSERT_TRUE(compressed->ValidateAndAllocate(16, 16, kTexFormatDXT1Block, 1, 6, -1));
    {
        LogCapture log;
        compressed->RebuildMipLevels();
        EXPECT_EQ(CountContaining(log, "Rebuilding mipmaps of compressed textures is not supported"), 1);
    }
    Cubemap* empty = Made<Cubemap>();
    LogCapture log;
    empty->UploadToDevice();
    EXPECT_EQ(CountContaining(log, "GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6"), 1);
    EXPECT_EQ(m_Device.CountCalls("UploadTextureCube"), 0) << "no upload reads faces that are not there";
}

TEST_F(CubeTexture, ArrayCreationChecksItsLimitsWithTheirTexts)
{
    struct Case
    {
        int width, height, count;
        int32_t format;
        bool supported;
        const char* text; // null: accepted
    };
    const Case cases[] = {
        {16, 32, 1, kTexFormatRGBA32, true, nullptr},
        {16, 16, 341, kTexFormatAlpha8, true, nullptr},
        {16, 16, 342, kTexFormatRGBA32, true, "TextureCubeArray has out of range cubemap count (got 342 max supported 341)"},
        {16, 16, 0, kTexFormatRGBA32, true, "TextureCubeArray has out of range cubemap count (got 0 max supported 341)"},
        {0, 16, 1, kTexFormatRGBA32, true, "TextureCubeArray has out of range width (got 0 max supported 4096)"},
        {16, 4097, 1, kTexFormatRGBA32, true, "TextureCubeArray has out of range height (got 4097 max supported 4096)"},
        {16, 16, 1, 99, true, "Invalid texture format (99) for TextureCubeArray"},
        {16, 16, 1, kTexFormatRGBA32, false, "TextureCubeArray is not supported on this platform/GPU"},
        // 4096 x 4096 x 4 bytes x 6 faces x 6 cubes is past 2 GB.
        {4096, 4096, 6, kTexFormatRGBA32, true, "TextureCubeArray is too large; only support up to 2GB sizes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " count " << c.count);
        m_Caps.Caps().hasCubemapArrayTexture = c.supported;
        CubemapArray* cubes = Made<CubemapArray>();
        LogCapture log;
        EXPECT_EQ(cubes->InitTexture(c.width, c.height, c.count, c.format, false), c.text == nullptr);
        if (c.text != nullptr)
        {
            EXPECT_EQ(CountContaining(log, c.text), 1);
            EXPECT_EQ(cubes->GetData(), nullptr);
            continue;
        }
        EXPECT_EQ(cubes->GetWidth(), c.width);
        EXPECT_EQ(cubes->GetHeight(), c.width) << "faces are square: the height is only checked";
        EXPECT_EQ(cubes->GetLayerCount(), 6 * c.count);
        EXPECT_EQ(cubes->GetDataSize(), cubes->GetFaceSize() * 6u * uint64_t(c.count));
        std::vector<uint8_t> filled(cubes->GetData(), cubes->GetData() + cubes->GetDataSize());
        EXPECT_EQ(filled, std::vector<uint8_t>(size_t(cubes->GetDataSize()), 0xFF));
    }
}

TEST_F(CubeTexture, ArrayApplyRebuildsEachFaceAndUploadsEveryCubeOnce)
{
    for (const bool readable : {true, false})
    {
        SCOPED_TRACE(readable ? "readable" : "not readable");
        m_Device.ClearCalls();
        CubemapArray* cubes = Made<CubemapArray>();
        ASSERT_TRUE(cubes->InitTexture(2, 2, 2, kTexFormatAlpha8, true));
        ASSERT_EQ(cubes->GetFaceSize(), 5u) << "2 x 2 and 1 x 1";
        uint8_t* data = cubes->GetData();
        for (int face = 0; face < 12; ++face)
            for (int texel = 0; texel < 4; ++texel)
                data[face * 5 + texel] = uint8_t(face * 10 + texel * 2); // averages to face * 10 + 3
        cubes->SetReadable(readable);
        cubes->Apply(true);
        EXPECT_EQ(m_Device.CountCalls("UploadTextureCubeArray"), 1);
        const RecordingGfxDevice::Texture* uploaded = m_Device.GetTexture(TextureID(cubes->GetMainTextureID()));
        ASSERT_NE(uploaded, nullptr);
        ASSERT_EQ(uploaded->bytes.size(), 60u);
        for (int face = 0; face < 12; ++face)
            EXPECT_EQ(uploaded->bytes[face * 5 + 4], uint8_t(face * 10 + 3)) << "face " << face;
        EXPECT_TRUE(cubes->IsUploaded());
        EXPECT_EQ(cubes->GetData() != nullptr, readable);
        EXPECT_EQ(cubes->GetDataSize(), readable ? 60u : 0u);
        EXPECT_EQ(cubes->GetFaceSize(), 5u) << "the face size stays";
    }
    CubemapArray* single = Made<CubemapArray>();
    ASSERT_TRUE(single->InitTexture(4, 4, 1, kTexFormatDXT1Block, false));
    LogCapture log;
    single->RebuildMipMap();
    EXPECT_EQ(log.Entries().size(), 0u) << "one level: nothing to rebuild, even compressed";
}

// The script creation calls, as the managed classes reach them.
ManagedInternalCall<bool(ManagedObject*, int32_t, int32_t, int32_t, void*)> s_CreateCubemap(
    "ZelkoEngine.Cubemap::Internal_CreateImpl(ZelkoEngine.Cubemap,System.Int32,ZelkoEngine.Experimental.Rendering.GraphicsFormat,"
    "ZelkoEngine.Experimental.Rendering.TextureCreationFlags,System.IntPtr)");
ManagedInternalCall<bool(ManagedObject*, int32_t, int32_t, int32_t, int32_t, int32_t)> s_Create3D(
    "ZelkoEngine.Texture3D::Internal_CreateImpl(ZelkoEngine.Texture3D,System.Int32,System.Int32,System.Int32,"
    "ZelkoEngine.Experimental.Rendering.GraphicsFormat,ZelkoEngine.Experimental.Rendering.TextureCreationFlags)");
ManagedInternalCall<bool(ManagedObject*, int32_t, int32_t, int32_t, int32_t, int32_t)> s_CreateArray(
    "ZelkoEngine.Texture2DArray::Internal_CreateImpl(ZelkoEngine.Texture2DArray,System.Int32,System.Int32,System.Int32,"
    "ZelkoEngine.Experimental.Rendering.GraphicsFormat,ZelkoEngine.Experimental.Rendering.TextureCreationFlags)");

template<class T>
std::vector<InstanceID> ObjectsOf()
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    FindObjectIDsOfType(T::GetTypeStatic(), ids, true);
    return std::vector<InstanceID>(ids.begin(), ids.end());
}

// The one object made since before, which the test then owns.
template<class T>
T* NewObjectSince(const std::vector<InstanceID>& before)
{
    T* found = nullptr;
    for (InstanceID id : ObjectsOf<T>())
        if (std::find(before.begin(), before.end(), id) == before.end())
        {
            EXPECT_EQ(found, nullptr) << "one object per creation";
            found = static_cast<T*>(Object::FindObjectInMemory(id));
        }
    return found;
}

TEST_F(CubeTexture, ScriptCreationMakesEachClassAndDestroysWhatFailsToInitialise)
{
    RegisterAllInternalCalls();
    const int32_t srgb = GetGraphicsFormat(kTexFormatRGBA32, true);
    const int32_t linear = GetGraphicsFormat(kTexFormatRGBA32, false);
    {
        const std::vector<InstanceID> before = ObjectsOf<Cubemap>();
        ASSERT_TRUE(s_CreateCubemap(nullptr, 8, srgb, 1, nullptr));
        Cubemap* cube = NewObjectSince<Cubemap>(before);
        ASSERT_NE(cube, nullptr);
        m_Objects.push_back(cube);
        EXPECT_EQ(cube->GetImageCount(), 6);
        EXPECT_EQ(cube->GetDataWidth(), 8);
        EXPECT_EQ(cube->GetMipCount(), 4) << "creation flag 1 asks for the chain";
        EXPECT_EQ(cube->GetStoredColorSpace(), 1);
        EXPECT_EQ(m_Device.CountCalls("UploadTextureCube"), 1) << "created from code, it is uploaded at once";
    }
    {
        const std::vector<InstanceID> before = ObjectsOf<Texture3D>();
        ASSERT_TRUE(s_Create3D(nullptr, 4, 8, 2, linear, 0));
        Texture3D* volume = NewObjectSince<Texture3D>(before);
        ASSERT_NE(volume, nullptr);
        m_Objects.push_back(volume);
        EXPECT_EQ(volume->GetDepth(), 2);
        EXPECT_EQ(volume->GetMipCount(), 1);
        EXPECT_EQ(volume->GetStoredColorSpace(), 0);
    }
    {
        const std::vector<InstanceID> before = ObjectsOf<Texture2DArray>();
        ASSERT_TRUE(s_CreateArray(nullptr, 4, 4, 3, srgb, 1));
        Texture2DArray* layers = NewObjectSince<Texture2DArray>(before);
        ASSERT_NE(layers, nullptr);
        m_Objects.push_back(layers);
        EXPECT_EQ(layers->GetDepth(), 3);
        EXPECT_EQ(layers->GetMipCount(), 3);
    }

    // Refused initialisations: false, the error logged, and no object of the class left behind.
    struct Failure
    {
        const char* what;
        std::function<bool()> create;
        std::function<std::vector<InstanceID>()> objects;
        const char* text;
    };
    const Failure failures[] = {
        {"cube", [&] { return s_CreateCubemap(nullptr, 100, srgb, 0, nullptr); }, &ObjectsOf<Cubemap>, "NPOT Cubemaps are not supported"},
        {"volume", [&] { return s_Create3D(nullptr, 6, 8, 8, linear, 1); }, &ObjectsOf<Texture3D>, "NPOT Texture3D is not supported"},
        {"array", [&] { return s_CreateArray(nullptr, 4, 4, 2049, srgb, 0); }, &ObjectsOf<Texture2DArray>, "out of range depth"},
        {"bad format", [&] { return s_Create3D(nullptr, 4, 4, 4, 1 << 30, 0); }, &ObjectsOf<Texture3D>, "Invalid texture format (0)"},
    };
    m_Caps.Caps().npotSupport = 0;
    for (const Failure& f : failures)
    {
        SCOPED_TRACE(f.what);
        const std::vector<InstanceID> before = f.objects();
        LogCapture log;
        EXPECT_FALSE(f.create());
        EXPECT_EQ(CountContaining(log, f.text), 1);
        EXPECT_EQ(f.objects(), before) << "the half-made texture is destroyed";
    }
}
}
