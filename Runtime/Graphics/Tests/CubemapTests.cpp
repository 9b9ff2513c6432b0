// Cube maps and cube-map arrays: the creation checks with their texts, the one cube upload (six
// faces, clamped wraps, the CPU copy dropped when not readable, crunched faces), the stored forms
// (the source textures, the array's checked sizes) and the uploads of streamed faces, the array's
// block and upload; and
// the script creation of cube maps, volumes and 2D arrays, whose failures leave no object behind.
#include <algorithm>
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
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Graphics/Tests/StreamedTextureForm.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kTexFormatDXT1Block = 10;

// Runs cube maps, cube arrays and the script creation calls against a recording device under
// limits set here, so the numbers in the expected texts follow from SetUp and not from the
// machine. Tests narrow a limit where they need to, and the scope member puts the capabilities
// back afterwards.
class CubeTexture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps.Caps().hasCubemapArrayTexture = true;
        m_Caps.Caps().has3DTextures = true;
        m_Caps.Caps().has2DArrayTextures = true;
        m_Caps.Caps().maxTextureSize = 4096;
        // A cube takes six slices, so 2048 slices hold 341 cubes (2046 slices) and 342 would need
        // 2052. That is the limit quoted in the cube array's error text.
        m_Caps.Caps().maxTextureArraySlices = 2048;
        // The creation rows show the steps: 2 is set for everything, 1 accepts a 100 x 100 cube
        // only with a single level, and 0 refuses it even then.
        m_Caps.Caps().npotSupport = 2;
    }
    void TearDown() override
    {
        // Deletes the objects while the recording device is still current, since the members are
        // destroyed only after TearDown. An object a test deletes itself must therefore never be
        // in this list.
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    template<class T>
    T* Made()
    {
        T* texture = CreateObject<T>();
        texture->Reset();
        // Tests depend on this name: it appears in the cube array's load error and in the device's
        // texture state, and the fixed offsets into the stored bytes hold for a name of four
        // letters. A longer one would move the fields.
        texture->SetName("Cube");
        m_Objects.push_back(texture);
        return texture;
    }
    // Counts log entries and not occurrences, so a text found twice in one message counts once.
    // The text may be any part of the message.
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
    // A mip count above 1 turns the chain flag on, so -1 passes no flag and the 100 x 100 cube
    // counts as single-level and is accepted. 64 x 64 is a power of two, whose seven levels (64
    // down to 1) pass even without NPOT support. The text for format 99 speaks of Texture2D
    // because that check belongs to the image storage underneath, reached only after the cube's
    // own checks.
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
        // The image count passed is 1, yet an accepted cube must report six faces, so the argument
        // is overridden.
        const bool made = cube->ValidateAndAllocate(c.width, c.height, c.format, c.mipCount > 1 ? 1 : 0, 1, c.mipCount);
        EXPECT_EQ(made, c.text == nullptr);
        if (c.text != nullptr)
        {
            EXPECT_EQ(CountContaining(log, c.text), 1);
            // The cube is new and had no storage, so what it keeps after a refusal is null.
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
        // The loop runs twice on one device, and the check for a single upload would otherwise
        // count the first round's call in the second.
        m_Device.ClearCalls();
        Cubemap* cube = Made<Cubemap>();
        ASSERT_TRUE(cube->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 1, 6, -1));
        // Set to repeat first, so that finding clamp after the upload proves that the upload
        // changed it.
        cube->SetWrapMode(kTexWrapRepeat);
        cube->m_IsReadable = readable;
        const SharedTextureData* data = cube->GetSharedTextureData();
        ASSERT_NE(data, nullptr);
        const uint64_t faceSize = data->GetImageSize();
        EXPECT_EQ(faceSize, uint64_t(64 + 16 + 4)) << "each face carries its mip chain";
        // Face k's first byte k, so the order of the faces shows in the upload.
        uint8_t* bytes = const_cast<uint8_t*>(cube->GetImageData());
        // Faces lie one after another with their whole chains, so face 0 is marked with 1 at byte
        // 0 and face 5 with 6 at byte 5 * 84 = 420. The mark is in the largest level, which
        // rebuilding the smaller ones does not touch.
        for (int face = 0; face < 6; ++face)
            bytes[face * faceSize] = uint8_t(face + 1);
        // Has to be copied before Apply: when the cube is not readable its CPU data is gone
        // afterwards and these pointers with it.
        const std::vector<uint8_t> expected(bytes, bytes + 6 * faceSize);
        cube->Apply(true, false);

        const std::vector<RecordingGfxDevice::Call> uploads = m_Device.FindCalls("UploadTextureCube");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(m_Device.CountCalls("UploadTexture2D"), 0);
        const RecordingGfxDevice::Texture* uploaded = m_Device.GetTexture(TextureID(cube->GetMainTextureID()));
        ASSERT_NE(uploaded, nullptr);
        ASSERT_EQ(uploaded->bytes.size(), expected.size());
        // Only the total size and the six marks are compared, because Apply(true, false) is asked
        // to rebuild the smaller levels and the other bytes need not match the copy taken before.
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(uploaded->bytes[face * faceSize], uint8_t(face + 1)) << "face " << face;
        EXPECT_EQ(uploaded->width, 4);
        EXPECT_NE(uploads[0].args.find(std::to_string(faceSize)), std::string::npos) << uploads[0].args;
        EXPECT_EQ(cube->GetWrapModeU(), kTexWrapClamp);
        EXPECT_EQ(cube->GetWrapModeV(), kTexWrapClamp);
        EXPECT_EQ(cube->GetWrapModeW(), kTexWrapClamp);
        EXPECT_TRUE(cube->IsUploaded());
        // The one result that differs between the two rounds: the CPU data stays for a readable
        // cube and is released for the other, while the device texture is the same.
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
    // Created but never allocated, so it has no faces. Calling the upload directly tests the guard
    // inside it, whose message is the text of the failed condition.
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
    // The 16 x 32 row is accepted since the height only has to be within the limit. In the last
    // row one face is 67,108,864 bytes and 36 of them make 2,415,919,104, past 2,147,483,648; five
    // cubes would come to 2,013,265,920 and fit. Each side is within 4096 there, so it is the
    // total size alone that fails.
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
        // Set for every row, not just the unsupported one, so that a row does not inherit the
        // setting of the row before.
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
        // A new block starts with every byte 0xFF, in all faces, and not zeroed.
        EXPECT_EQ(filled, std::vector<uint8_t>(size_t(cubes->GetDataSize()), 0xFF));
    }
}

// The cube array has no entry in the type registry, yet its code makes its objects, which are
// textures found by their instance ID like any other.
TEST_F(CubeTexture, TheArrayClassIsUnregisteredAndItsObjectsAreTextures)
{
    EXPECT_EQ(FindTypeByPersistentTypeID(188), nullptr);
    EXPECT_EQ(FindTypeByName("CubemapArray"), nullptr);
    EXPECT_EQ(CubemapArray::GetTypeStatic()->typeIndex, RTTI::kUndefinedTypeIndex);
    CubemapArray* cubes = Made<CubemapArray>();
    ASSERT_NE(cubes, nullptr);
    EXPECT_STREQ(cubes->GetClassName(), "CubemapArray");
    EXPECT_TRUE(cubes->Is<Texture>());
    EXPECT_TRUE(cubes->Is<CubemapArray>());
    EXPECT_FALSE(cubes->Is<Cubemap>());
    EXPECT_FALSE(Made<Cubemap>()->Is<CubemapArray>());
    // Looks the object up by instance ID and casts through the type information, which has to work
    // although the class has no index in the registry.
    EXPECT_EQ(dynamic_pptr_cast<Texture>(Object::IDToPointer(cubes->GetInstanceID())), cubes);
    // The queries over every texture (sampler settings, reloads) still reach it, and only it.
    const auto found = [](const RTTI* type, Object* object) {
        dynamic_array<Object*> objects(kMemTempAlloc);
        Object::FindObjectsOfType(type, objects, false);
        // Counts and does not just search, so an object listed twice, once for its own class and
        // once for a base, would fail the checks for 1.
        return std::count(objects.begin(), objects.end(), object);
    };
    EXPECT_EQ(found(Texture::GetTypeStatic(), cubes), 1);
    EXPECT_EQ(found(CubemapArray::GetTypeStatic(), cubes), 1);
    EXPECT_EQ(found(Cubemap::GetTypeStatic(), cubes), 0);
    CubemapArray* gone = CreateObject<CubemapArray>();
    DeleteObject(gone);
    // The object is already deleted. Its pointer is used only as a value to compare with the list
    // and must not be dereferenced.
    EXPECT_EQ(found(Texture::GetTypeStatic(), gone), 0) << "unregistered with its object";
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
        // Two cubes make 12 faces of 5 bytes. A face's four texels are its tens plus 0, 2, 4 and
        // 6, which average to 3, so face 11 holds 110 to 116 and its small level must become 113.
        // The different tens would show a face averaged with its neighbour's texels. The fifth
        // byte of each face is left for the rebuild to write.
        for (int face = 0; face < 12; ++face)
            for (int texel = 0; texel < 4; ++texel)
                data[face * 5 + texel] = uint8_t(face * 10 + texel * 2); // averages to face * 10 + 3
        cubes->SetReadable(readable);
        cubes->Apply(true);
        EXPECT_EQ(m_Device.CountCalls("UploadTextureCubeArray"), 1);
        const RecordingGfxDevice::Texture* uploaded = m_Device.GetTexture(TextureID(cubes->GetMainTextureID()));
        ASSERT_NE(uploaded, nullptr);
        ASSERT_EQ(uploaded->bytes.size(), 60u);
        // The small level of a face is its byte 4, behind the 2 x 2 level. It is read from the
        // uploaded bytes, so the rebuild must have run before the upload.
        for (int face = 0; face < 12; ++face)
            EXPECT_EQ(uploaded->bytes[face * 5 + 4], uint8_t(face * 10 + 3)) << "face " << face;
        EXPECT_TRUE(cubes->IsUploaded());
        EXPECT_EQ(cubes->GetData() != nullptr, readable);
        EXPECT_EQ(cubes->GetDataSize(), readable ? 60u : 0u);
        EXPECT_EQ(cubes->GetFaceSize(), 5u) << "the face size stays";
    }
    // The compressed format cannot have its levels rebuilt, but with a single level the rebuild
    // has to return before it looks at the format, and so logs nothing.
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
// The full managed signature is the key by which the call is found, so it must match the
// registered text exactly. The two enumerations in it arrive as plain int32_t values after the
// three sizes.
ManagedInternalCall<bool(ManagedObject*, int32_t, int32_t, int32_t, int32_t, int32_t)> s_Create3D(
    "ZelkoEngine.Texture3D::Internal_CreateImpl(ZelkoEngine.Texture3D,System.Int32,System.Int32,System.Int32,"
    "ZelkoEngine.Experimental.Rendering.GraphicsFormat,ZelkoEngine.Experimental.Rendering.TextureCreationFlags)");
ManagedInternalCall<bool(ManagedObject*, int32_t, int32_t, int32_t, int32_t, int32_t)> s_CreateArray(
    "ZelkoEngine.Texture2DArray::Internal_CreateImpl(ZelkoEngine.Texture2DArray,System.Int32,System.Int32,System.Int32,"
    "ZelkoEngine.Experimental.Rendering.GraphicsFormat,ZelkoEngine.Experimental.Rendering.TextureCreationFlags)");

// Returns IDs and not pointers, so a list taken before a creation can still be compared when
// objects have since been destroyed. The temporary array is copied out because it must not outlive
// the call.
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
    // The creation calls give back only a bool, so the new object is found as the ID that was not
    // there before. The result is null when nothing was made, and callers check that before use.
    // The cast holds because only IDs of type T are looked through.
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
    // The calls declared above are looked up in the table of internal calls, so the table has to
    // be filled before the first of them is used.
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
        // A side of 8 gives the levels 8, 4, 2 and 1.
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
        // Three layers and three levels here have separate causes: the depth argument is 3, and
        // flag 1 gives a side of 4 the levels 4, 2 and 1.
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
    // Each row fails inside the initialisation, after the object has been created. The volume
    // fails for its side of 6, the array for one slice more than the 2048 allowed. The graphics
    // format 1 << 30 maps to texture format 0, which is what the error then reports.
    const Failure failures[] = {
        {"cube", [&] { return s_CreateCubemap(nullptr, 100, srgb, 0, nullptr); }, &ObjectsOf<Cubemap>, "NPOT Cubemaps are not supported"},
        {"volume", [&] { return s_Create3D(nullptr, 6, 8, 8, linear, 1); }, &ObjectsOf<Texture3D>, "NPOT Texture3D is not supported"},
        {"array", [&] { return s_CreateArray(nullptr, 4, 4, 2049, srgb, 0); }, &ObjectsOf<Texture2DArray>, "out of range depth"},
        {"bad format", [&] { return s_Create3D(nullptr, 4, 4, 4, 1 << 30, 0); }, &ObjectsOf<Texture3D>, "Invalid texture format (0)"},
    };
    // Set after the table but before any row runs: the lambdas do their work only when called in
    // the loop, so they see this value.
    m_Caps.Caps().npotSupport = 0;
    for (const Failure& f : failures)
    {
        SCOPED_TRACE(f.what);
        const std::vector<InstanceID> before = f.objects();
        LogCapture log;
        EXPECT_FALSE(f.create());
        EXPECT_EQ(CountContaining(log, f.text), 1);
        // The two ID lists must be equal, so the check catches an object left behind and equally
        // one of the earlier objects being destroyed by mistake.
        EXPECT_EQ(f.objects(), before) << "the half-made texture is destroyed";
    }
}
}

namespace
{
// Offsets in the stored form of a texture named "Cube": its first own field (a 2D texture's width,
// an array's width) and, of a 2D texture, the stored format.
constexpr size_t kFirstFieldAt = 16;
// Three fields of 4 bytes come before the format: 16 + 3 * 4 = 28. The test that pokes this offset
// first checks that the expected format is there.
constexpr size_t kStored2DFormatAt = 28;

std::vector<uint8_t> FileBytes(const std::vector<uint8_t>& data, uint32_t& offset)
{
    // The data starts at byte 48 and has one more byte behind it, all filled with 0xEE. A read
    // from the start of the file or one byte past the range brings in filler and fails the
    // comparison.
    offset = 48;
    std::vector<uint8_t> file(offset + data.size() + 1, 0xEE);
    std::copy(data.begin(), data.end(), file.begin() + offset);
    return file;
}

// The 2D part of a stored cube map up to its image data, with no bytes of its own and the range;
// then the cube map's own list, empty.
std::vector<uint8_t> StreamedCubeForm(Cubemap& cube, uint32_t offset, uint32_t size, const std::string& path)
{
    std::vector<uint8_t> bytes = StreamedTextureForm::Of(cube, offset, size, path);
    bytes.resize(bytes.size() + 4, 0); // "m_SourceTextures": no elements
    return bytes;
}
}

// The list of source textures is stored after the 2D form and read back as written; a stored cube
// map is of the cube dimension whatever its 2D part says.
TEST_F(CubeTexture, TheStoredFormKeepsTheSourceTexturesAndTheCubeDimension)
{
    Cubemap* cube = Made<Cubemap>();
    // A new cube map starts with six references. The list is then cut to two, so reading back two
    // proves that the stored list replaces the starting one and does not just fill it.
    EXPECT_EQ(cube->GetSourceTextures().size(), 6u) << "six empty references from the start";
    ASSERT_TRUE(cube->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 6, -1));
    uint8_t* bytes = const_cast<uint8_t*>(cube->GetImageData());
    for (size_t i = 0; i < cube->GetImageDataSize(); ++i)
        bytes[i] = uint8_t(i * 3 + 1);
    Texture2D* face = Made<Texture2D>();
    cube->GetSourceTextures().resize_initialized(2, PPtr<Texture2D>());
    cube->GetSourceTextures()[1] = PPtr<Texture2D>(face->GetInstanceID());
    std::vector<uint8_t> stored = WriteObjectBytes(*cube);
    // The list ends the stored form: a 4-byte count, then references of 12 bytes each. The count
    // is therefore 4 + 2 * 12 = 28 bytes from the end.
    ASSERT_EQ(PeekInt32(stored, stored.size() - 4 - 2 * 12), 2) << "the element count, then two references";

    Cubemap* back = Made<Cubemap>();
    ReadObjectBytes(*back, stored);
    ASSERT_EQ(back->GetSourceTextures().size(), 2u);
    EXPECT_EQ(back->GetSourceTextures()[0].GetInstanceID(), 0);
    EXPECT_EQ(back->GetSourceTextures()[1].GetInstanceID(), face->GetInstanceID());
    EXPECT_EQ(back->GetDimension(), kTexDimCUBE);
    EXPECT_EQ(back->GetImageCount(), 6);
    ASSERT_EQ(back->GetImageDataSize(), cube->GetImageDataSize());
    EXPECT_EQ(std::memcmp(back->GetImageData(), cube->GetImageData(), cube->GetImageDataSize()), 0);
    // Writing the loaded cube again has to give the same bytes, which also covers fields that the
    // checks above do not read.
    EXPECT_EQ(WriteObjectBytes(*back), stored);

    // The 2D part's dimension field (after the image count) damaged to 2.
    std::vector<uint8_t> flat = stored;
    // Counted from the first field: three sizes take 12 bytes, format and mip count 8, the two
    // flags with their padding 4, priority 4 and image count 4, in all 32. The check below would
    // fail if a field were added before it.
    const size_t dimensionAt = kFirstFieldAt + 32; // sizes, format, mips, two flags, priority, image count
    ASSERT_EQ(PeekInt32(flat, dimensionAt), kTexDimCUBE);
    PokeInt32(flat, dimensionAt, kTexDim2D);
    Cubemap* again = Made<Cubemap>();
    ReadObjectBytes(*again, flat);
    EXPECT_EQ(again->GetDimension(), kTexDimCUBE);
}

// A streamed cube map asks for its six faces as one read of the stored format, each face's size
// given, wraps clamped, and uploads the bytes of its range in one cube call.
TEST_F(CubeTexture, AStreamedCubeMapUploadsItsFacesFromItsRange)
{
    Cubemap* source = Made<Cubemap>();
    ASSERT_TRUE(source->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 1, 6, -1));
    source->SetName("Tex");
    // Stored as repeat, so that the clamp found in the request and on the cube must come from the
    // loading code and not from the file.
    source->SetWrapMode(kTexWrapRepeat);
    const uint64_t faceSize = source->GetImageSize();
    // A face with its chain is 64 + 16 + 4 = 84 bytes, and six of them make 504.
    std::vector<uint8_t> faces(size_t(faceSize * 6));
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i] = uint8_t(i * 11 + 5);
    uint32_t offset = 0;
    const std::vector<uint8_t> file = FileBytes(faces, offset);
    TemporaryFolder folder("cube");
    const std::string path = folder.Write("level0.resS", file.data(), file.size());

    Cubemap* cube = Made<Cubemap>();
    ReadObjectBytes(*cube, StreamedCubeForm(*source, offset, uint32_t(faces.size()), path));
    ASSERT_TRUE(cube->HasStreamedData());
    // The threaded step only issues the read. The request is examined between the two load steps,
    // and the upload is checked after OnAfterLoad, so this order has to stay.
    cube->OnAfterLoadThreaded();
    const AsyncUploadHandle handle = cube->GetAsyncUploadHandle();
    ASSERT_FALSE(handle.IsNull());
    const TextureUploadInstruction& request = *static_cast<const TextureUploadInstruction*>(handle.request->callbacks.userData);
    EXPECT_EQ(request.GetDimension(), kTexDimCUBE);
    EXPECT_EQ(request.faceSize, faceSize);
    EXPECT_EQ(request.imageSize, faceSize * 6);
    // One image in the request stands for the whole cube: imageSize covers all six faces, 504
    // bytes, and faceSize tells where each one starts.
    EXPECT_EQ(request.imageCount, 1u);
    EXPECT_EQ(request.width, 4);
    EXPECT_EQ(request.format, kTexFormatRGBA32);
    // The wraps are three fields of two bits from bit 25 on. Clamp is 1 in each, so the six bits
    // read 1 + 4 + 16 = 21.
    EXPECT_EQ((request.settings >> 25) & 0x3Fu, 1u | 1u << 2 | 1u << 4) << "clamped on all three axes";
    EXPECT_EQ(request.flags, TextureUploadInstruction::kFlagHasMips);
    EXPECT_EQ(handle.request->dataSize, faces.size());
    EXPECT_EQ(cube->GetWrapModeU(), kTexWrapClamp);

    LogCapture log;
    cube->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    ASSERT_EQ(m_Device.CountCalls("UploadTextureCube"), 1);
    const RecordingGfxDevice::Texture* uploaded = m_Device.GetTexture(TextureID(cube->GetMainTextureID()));
    ASSERT_NE(uploaded, nullptr);
    // The whole range is compared, chains included, so a wrong offset, length or face order would
    // show.
    EXPECT_EQ(uploaded->bytes, faces);
    EXPECT_NE(m_Device.FindCalls("UploadTextureCube")[0].args.find(std::to_string(faceSize)), std::string::npos);
    EXPECT_EQ(cube->GetSharedTextureData(), nullptr);
}

// Crunched faces are decoded before the cube call; without a decoder the upload fails with the
// crunch message and the device gets nothing.
TEST_F(CubeTexture, CrunchedFacesThatCannotBeDecodedFailTheUpload)
{
    Cubemap* source = Made<Cubemap>();
    ASSERT_TRUE(source->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 6, -1));
    std::vector<uint8_t> stored = WriteObjectBytes(*source);
    // Checked before it is overwritten: if the field had moved, the poke would damage something
    // else and the test would fail for the wrong reason.
    ASSERT_EQ(PeekInt32(stored, kStored2DFormatAt), kTexFormatRGBA32);
    PokeInt32(stored, kStored2DFormatAt, 28);
    Cubemap* crunched = Made<Cubemap>();
    {
        LogCapture readLog;
        ReadObjectBytes(*crunched, stored);
        EXPECT_TRUE(readLog.Entries().empty()) << readLog.Text();
    }
    // The bytes were loaded, so the upload gets as far as decoding them and does not stop for lack
    // of data.
    ASSERT_NE(crunched->GetImageData(), nullptr);
    LogCapture log;
    crunched->UploadToDevice();
    EXPECT_EQ(CountContaining(log, "Failed getting crunch texture info."), 1) << "the decoder's own refusal first";
    // An ASSERT, since the next line takes the last log entry and needs one to be there. That last
    // entry is the texture's own message, and it must name the cube.
    ASSERT_EQ(CountContaining(log, "Decrunching failed."), 1);
    EXPECT_EQ(log.Entries().back().instanceID, crunched->GetInstanceID());
    EXPECT_EQ(m_Device.CountCalls("UploadTextureCube"), 0);
    EXPECT_FALSE(crunched->IsUploaded());
}

// An array's stored form reads back whole; a damaged size, count, format, mip count or data size
// loads it without a block, with its error, and nothing uploads.
TEST_F(CubeTexture, ArrayStoredFormReadsBackAndDamagedSizesLeaveNoBlock)
{
    CubemapArray* cubes = Made<CubemapArray>();
    ASSERT_TRUE(cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    for (uint64_t i = 0; i < cubes->GetDataSize(); ++i)
        cubes->GetData()[i] = uint8_t(i * 7);
    const std::vector<uint8_t> stored = WriteObjectBytes(*cubes);
    // Confirms the offset and the field order that the damage rows below rely on: five fields of 4
    // bytes from byte 16, with the data size at byte 32.
    ASSERT_EQ(PeekInt32(stored, kFirstFieldAt), 4) << "width, count, format, mip count, data size";
    ASSERT_EQ(uint32_t(PeekInt32(stored, kFirstFieldAt + 16)), cubes->GetDataSize());

    CubemapArray* back = Made<CubemapArray>();
    ReadObjectBytes(*back, stored);
    EXPECT_EQ(back->GetCubemapCount(), 2);
    EXPECT_EQ(back->GetMipCount(), 3);
    EXPECT_EQ(back->GetFaceSize(), cubes->GetFaceSize());
    ASSERT_EQ(back->GetDataSize(), cubes->GetDataSize());
    EXPECT_EQ(std::memcmp(back->GetData(), cubes->GetData(), size_t(cubes->GetDataSize())), 0);
    // The loaded array is written out before OnAfterLoad, so the comparison is of what was read,
    // untouched by the upload that follows.
    EXPECT_EQ(WriteObjectBytes(*back), stored);
    back->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(m_Device.CountCalls("UploadTextureCubeArray"), 1) << "a loaded array uploads";

    struct Damage
    {
        size_t field; // 0 width ... 4 data size
        int32_t value;
    };
    // The good form has 12 faces of 84 bytes, 1008 in all. Width 8 or three cubes need more than
    // that (1512 bytes for the latter), a side of 4 has no nine levels, and a data size of 12 is
    // far too small. Zero cubes and zero levels are refused as well, and all rows give the same
    // error.
    const Damage damages[] = {{0, 8}, {0, 100000}, {1, 3}, {1, 0}, {2, 77}, {3, 9}, {3, 0}, {4, 12}};
    for (const Damage& d : damages)
    {
        SCOPED_TRACE("field " + std::to_string(d.field) + " = " + std::to_string(d.value));
        std::vector<uint8_t> damaged = stored;
        PokeInt32(damaged, kFirstFieldAt + 4 * d.field, d.value);
        LogCapture log;
        CubemapArray* broken = Made<CubemapArray>();
        ReadObjectBytes(*broken, damaged);
        EXPECT_EQ(broken->GetData(), nullptr);
        EXPECT_EQ(broken->GetDataSize(), 0u);
        EXPECT_EQ(CountContaining(log, "CubemapArray 'Cube' was stored with image data that does not fit"), 1);
        // The undamaged array was uploaded earlier in this test, so its call has to be cleared for
        // the count of 0 to mean anything.
        m_Device.ClearCalls();
        broken->OnAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(m_Device.CountCalls("UploadTextureCubeArray"), 0);
    }
}

// A streamed array reads every face's chain as one request and uploads it in one call.
TEST_F(CubeTexture, AStreamedArrayUploadsEveryFaceFromItsRange)
{
    CubemapArray* source = Made<CubemapArray>();
    ASSERT_TRUE(source->InitTexture(2, 2, 1, kTexFormatRGBA32, true));
    // One face is 16 + 4 = 20 bytes, so the six faces of the single cube come to 120.
    std::vector<uint8_t> faces(size_t(source->GetDataSize()));
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i] = uint8_t(i * 5 + 2);
    uint32_t offset = 0;
    const std::vector<uint8_t> file = FileBytes(faces, offset);
    TemporaryFolder folder("cubes");
    const std::string path = folder.Write("level0.resS", file.data(), file.size());
    std::vector<uint8_t> stored = WriteObjectBytes(*source);
    // No bytes of its own: the stored size 0, then the range.
    const size_t dataAt = stored.size() - 12 - faces.size() - 4;
    ASSERT_EQ(uint32_t(PeekInt32(stored, dataAt)), faces.size());
    stored.resize(dataAt);
    // Writes the new tail in stored order: own data size 0, then the range's offset, its size and
    // the length of the path. The path's characters follow, padded to a multiple of 4.
    for (const uint32_t value : {0u, offset, uint32_t(faces.size()), uint32_t(path.size())})
    {
        stored.resize(stored.size() + 4);
        std::memcpy(stored.data() + stored.size() - 4, &value, 4);
    }
    stored.insert(stored.end(), path.begin(), path.end());
    while (stored.size() % 4 != 0)
        stored.push_back(0);

    CubemapArray* cubes = Made<CubemapArray>();
    ReadObjectBytes(*cubes, stored);
    ASSERT_TRUE(cubes->HasStreamedData());
    EXPECT_EQ(cubes->GetData(), nullptr);
    cubes->OnAfterLoadThreaded();
    const AsyncUploadHandle handle = cubes->GetAsyncUploadHandle();
    ASSERT_FALSE(handle.IsNull());
    const TextureUploadInstruction& request = *static_cast<const TextureUploadInstruction*>(handle.request->callbacks.userData);
    EXPECT_EQ(request.GetDimension(), kTexDimCubeArray);
    // The element is one face's chain of 20 bytes, not a whole cube; the faces are given by depth
    // 6, and arrayCount is the number of cubes.
    EXPECT_EQ(request.elementSize, source->GetFaceSize());
    EXPECT_EQ(request.arrayCount, 1u);
    EXPECT_EQ(request.depth, 6);
    EXPECT_EQ(handle.request->dataSize, faces.size()) << "every face's chain, once";
    LogCapture log;
    cubes->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    ASSERT_EQ(m_Device.CountCalls("UploadTextureCubeArray"), 1);
    const RecordingGfxDevice::Texture* uploaded = m_Device.GetTexture(TextureID(cubes->GetMainTextureID()));
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(uploaded->bytes, faces);
}
