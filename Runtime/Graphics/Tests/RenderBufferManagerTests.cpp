// The pool of temporary render textures and device buffers over the recording device: names,
// reuse order, sweeps, camera-relative sizes, refusals, refiling under the adjusted descriptor,
// destroyed and twice-released temporaries, the buffer pool and stereo eye textures.
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The pool runs over a device that records its calls, so creations and deletions can be counted by
// name. Each test has a pool of its own, and the numbers in the texture names start again at 1.
class RenderBufferPool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (uint32_t& usage : m_Caps.Caps().formatUsage)
            usage = 0xFFFFFFFFu;
        m_Caps.Caps().hasMipmappedRenderTextures = true;
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        m_Pool = std::make_unique<RenderBufferManager>();
    }
    void TearDown() override
    {
        // The pool goes before the registry, so its destructor runs while the registry still
        // exists. A registry that was there before the test is left alone.
        m_Pool.reset();
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }
    // Fixes the arguments the tests do not vary, so two calls with equal arguments ask for the
    // same descriptor and can be given the same texture.
    RenderTexture* Get(int width = 256, int height = 256, uint32_t requestFlags = 0, int antiAliasing = 1)
    {
        return m_Pool->GetTempBuffer(width, height, 2, 0, 1, requestFlags, antiAliasing, 0);
    }
    // Takes the ID, not the pointer, because a pointer to a destroyed texture can no longer be
    // asked anything; read the ID while the texture lives.
    static bool Alive(int32_t instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    // Is built from the device and so has to be declared after it: members are destroyed in
    // reverse order, and the scope ends while the device still exists.
    GfxDeviceScope m_Scope{m_Device};
    std::unique_ptr<RenderBufferManager> m_Pool;
    bool m_HadRegistry = false;
};

TEST_F(RenderBufferPool, RequestsWithoutReleaseMakeNamedTexturesAndReuseHandsOutTheNewestFirst)
{
    RenderTexture* first = Get();
    RenderTexture* second = Get();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, second);
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 256x256");
    EXPECT_STREQ(second->GetName(), "TempBuffer 2 256x256");
    EXPECT_EQ(first->GetHideFlags(), 61u);
    EXPECT_TRUE(first->IsCreated());
    EXPECT_EQ(m_Pool->GetInUseTextureCount(), 2u);

    m_Pool->ReleaseTempBuffer(first);
    m_Pool->ReleaseTempBuffer(second);
    EXPECT_EQ(m_Pool->GetFreeTextureCount(), 2u);
    m_Device.ClearCalls();
    EXPECT_EQ(Get(), second);
    EXPECT_EQ(Get(), first);
    EXPECT_EQ(m_Device.CountCalls("CreateColorRenderSurfacePlatform"), 0) << "reuse keeps the surfaces";
    // The number counts textures made, not requests, so the two reuses above leave 3 as the next.
    EXPECT_EQ(Get(128, 128)->GetName(), std::string("TempBuffer 3 128x128"));
    EXPECT_EQ(m_Pool->GetCreatedTextureCount(), 3);
}

TEST_F(RenderBufferPool, SweepsDestroyWhatWasNotAskedForDuringFifteenAndSceneLoadsEverything)
{
    RenderTexture* kept = Get();
    const int32_t id = kept->GetInstanceID();
    m_Pool->ReleaseTempBuffer(kept);
    // A free texture outlives as many sweeps as the limit says and goes in the next one: 15 sweeps
    // leave it, the 16th destroys it. A limit of 0 destroys it in the first sweep, however
    // recently it was released.
    for (int sweep = 0; sweep < 15; ++sweep)
        m_Pool->GarbageCollect(15);
    EXPECT_TRUE(Alive(id));
    m_Pool->GarbageCollect(15);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(m_Pool->GetFreeTextureCount(), 0u);

    RenderTexture* inUse = Get();
    RenderTexture* free = Get();
    const int32_t freeID = free->GetInstanceID();
    m_Pool->ReleaseTempBuffer(free);
    m_Pool->GarbageCollect(0);
    EXPECT_FALSE(Alive(freeID));
    EXPECT_TRUE(Alive(inUse->GetInstanceID())) << "a texture in use is never swept";
    // The ID is read before Cleanup, which destroys textures in use as well.
    const int32_t inUseID = inUse->GetInstanceID();
    m_Pool->Cleanup();
    EXPECT_FALSE(Alive(inUseID));
    EXPECT_EQ(m_Pool->GetInUseTextureCount(), 0u);
}

TEST_F(RenderBufferPool, SizesBelowOneComeFromTheCurrentCameraAndRefusalsGiveNull)
{
    EXPECT_EQ(Get(-2, -2), nullptr) << "no camera to size from";
    const bool hadScreen = GetScreenManagerPtr() != nullptr;
    if (!hadScreen)
        CreateScreenManager();
    ScreenManager& screen = ScreenManager::Instance();
    const int width = screen.GetWidth(), height = screen.GetHeight();
    screen.SetRenderingSize(1136, 640);
    GameObject* object = CreateGameObject("Viewer", true, "Transform", "Camera", nullptr);
    GetRenderManager().SetCurrentCamera(object->QueryComponent<Camera>());
    struct Case
    {
        int width, height;
        int madeWidth, madeHeight;
    };
    // With a rendering size of 1136 by 640, -2 divides by two and gives 568 by 320, -4 gives 640 /
    // 4 = 160, and 0 gives the full side. One side below 1 is enough to hand both to the camera,
    // so the 512 of the second case is dropped and 1136 used.
    const Case cases[] = {{-2, -2, 568, 320}, {512, 0, 1136, 640}, {0, -4, 1136, 160}};
    for (const Case& c : cases)
    {
        RenderTexture* texture = Get(c.width, c.height);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), c.madeWidth);
        EXPECT_EQ(texture->GetHeight(), c.madeHeight);
    }
    EXPECT_EQ(Get(256, 128, 0x1), nullptr) << "a cube of two sizes";
    EXPECT_EQ(Get(-1, -1, 0x1), nullptr) << "a cube is never sized by the camera";
    EXPECT_EQ(Get(256, 256, 0, 0), nullptr) << "no samples";
    RenderTexture* cube = Get(256, 256, 0x1);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), kTexDimCUBE);
    GetRenderManager().SetCurrentCamera(nullptr);
    DestroyGameObjectHierarchy(*object);
    screen.SetRenderingSize(width, height);
    if (!hadScreen)
        DestroyScreenManager();
}

TEST_F(RenderBufferPool, AReleasedTextureIsFiledUnderItsAdjustedDescriptor)
{
    m_Caps.Caps().hasMipmappedRenderTextures = false;
    RenderTextureDescriptor asked;
    asked.width = asked.height = 64;
    asked.flags = kRTFlagUseMipMap | kRTFlagVerticalFlip;
    RenderTextureDescriptor request = asked;
    RenderTexture* texture = m_Pool->GetTempBufferFromDesc(request);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->GetMipMap());
    // The caps have no mipmapped render textures, so the texture was made without the mip flag and
    // is filed that way. The second request still carries the flag, looks under another key and
    // gets a new texture.
    m_Pool->ReleaseTempBuffer(texture);
    request = asked;
    EXPECT_NE(m_Pool->GetTempBufferFromDesc(request), texture) << "the same request does not find it";
}

// A texture given back under the descriptor it was handed out with returns to that ring; when a
// sweep removed the ring meanwhile, it is filed under a new one.
TEST_F(RenderBufferPool, AReusedTextureGoesBackToItsRingAlsoAfterASweepRemovedIt)
{
    RenderTexture* texture = Get();
    m_Pool->ReleaseTempBuffer(texture);
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_EQ(Get(), texture) << "round " << round;
        m_Pool->ReleaseTempBuffer(texture);
        EXPECT_EQ(m_Pool->GetFreeTextureCount(), 1u) << "round " << round;
    }
    ASSERT_EQ(Get(), texture);
    // While it is in use, a scene-load sweep removes its empty ring and another descriptor's.
    RenderTexture* other = Get(64, 64);
    const int32_t otherID = other->GetInstanceID();
    m_Pool->ReleaseTempBuffer(other);
    m_Pool->GarbageCollect(0);
    EXPECT_FALSE(Alive(otherID));
    m_Pool->ReleaseTempBuffer(texture);
    EXPECT_EQ(m_Pool->GetFreeTextureCount(), 1u);
    EXPECT_EQ(m_Pool->GetInUseTextureCount(), 0u);
    EXPECT_EQ(Get(), texture) << "filed under its descriptor again";
    EXPECT_EQ(m_Pool->GetCreatedTextureCount(), 2);
}

// The pool's map rebuilds its bucket array as descriptors are added, which moves every slot: a
// texture handed out before must not go back through the slot it came from.
TEST_F(RenderBufferPool, AReusedTextureGoesBackToItsRingAfterTheMapGrew)
{
    RenderTexture* texture = Get();
    m_Pool->ReleaseTempBuffer(texture);
    // The texture has to be a reused one here, since a newly made one never came out of a slot.
    ASSERT_EQ(Get(), texture);
    constexpr int kOthers = 100;
    // Each height from 1 to 100 makes a descriptor, and so a ring, of its own; together with the
    // first texture that is 101 free entries and 101 textures made.
    for (int i = 1; i <= kOthers; ++i)
        m_Pool->ReleaseTempBuffer(Get(8, i));
    m_Pool->ReleaseTempBuffer(texture);
    EXPECT_EQ(m_Pool->GetFreeTextureCount(), size_t(kOthers + 1));
    EXPECT_EQ(Get(), texture);
    EXPECT_EQ(Get(8, kOthers)->GetHeight(), kOthers) << "the other rings survived the rebuild";
    EXPECT_EQ(m_Pool->GetCreatedTextureCount(), kOthers + 1);
}

TEST_F(RenderBufferPool, DestroyedAndTwiceReleasedTemporariesKeepEveryEntryInOneList)
{
    RenderTexture* destroyedFree = Get();
    RenderTexture* survivor = Get();
    m_Pool->ReleaseTempBuffer(survivor);
    // Released last, this one would be the next handed out, so getting survivor below proves that
    // deletion took it off the free list.
    m_Pool->ReleaseTempBuffer(destroyedFree);
    DeleteObject(destroyedFree);
    EXPECT_EQ(m_Pool->GetFreeTextureCount(), 1u);
    EXPECT_EQ(Get(), survivor) << "the destroyed one is not handed out";

    // survivor is in use, so this is a new texture; deleting it unreleased has to lower the in-use
    // count from 2 to 1.
    RenderTexture* destroyedInUse = Get();
    DeleteObject(destroyedInUse);
    EXPECT_EQ(m_Pool->GetInUseTextureCount(), 1u);

    m_Pool->ReleaseTempBuffer(survivor);
    {
        LogCapture log;
        // The second release must change nothing but the log: filed twice, the texture could be
        // handed to two users at once.
        m_Pool->ReleaseTempBuffer(survivor);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("TempBuffer"), std::string::npos) << log.Text();
        EXPECT_EQ(log.Entries()[0].instanceID, survivor->GetInstanceID());
    }
    EXPECT_EQ(m_Pool->GetFreeTextureCount(), 1u);

    RenderTexture* own = CreateObject<RenderTexture>();
    {
        LogCapture log;
        m_Pool->ReleaseTempBuffer(own);
        // Null is ignored without a message, so the log holds only the complaint about own.
        m_Pool->ReleaseTempBuffer(nullptr);
        EXPECT_EQ(log.Text(), "Attempting to release a non-temporary RenderTexture as a temporary texture.\n");
    }
    DeleteObject(own);
    m_Pool->GarbageCollect(0);
    m_Pool->Cleanup();
    EXPECT_EQ(m_Pool->GetFreeTextureCount(), 0u);
}

TEST_F(RenderBufferPool, BuffersAreReusedByKeyAndSweptLikeTextures)
{
    GfxBuffer* a = m_Pool->GetTempComputeBuffer(256, 128, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m_Device.CountCalls("CreateBuffer"), 1);
    m_Pool->ReleaseTempComputeBuffer(a);
    EXPECT_EQ(m_Pool->GetTempComputeBuffer(256, 128, 0), a);
    GfxBuffer* other = m_Pool->GetTempComputeBuffer(256, 128, 1);
    EXPECT_NE(other, a);
    m_Pool->ReleaseTempComputeBuffer(a);
    m_Pool->ReleaseTempComputeBuffer(other);
    EXPECT_EQ(m_Pool->GetFreeBufferCount(), 2u);
    // The limit counts as it does for textures: nothing is deleted in 15 sweeps and both go in the
    // 16th.
    for (int sweep = 0; sweep < 15; ++sweep)
        m_Pool->GarbageCollect(15);
    EXPECT_EQ(m_Device.CountCalls("DeleteBuffer"), 0);
    m_Pool->GarbageCollect(15);
    EXPECT_EQ(m_Device.CountCalls("DeleteBuffer"), 2);
    EXPECT_EQ(m_Pool->GetFreeBufferCount(), 0u);
}

TEST_F(RenderBufferPool, StereoTexturesComeFromTheGlobalPool)
{
    // StereoRenderTexture draws on the global pool and not on m_Pool, so that pool has to exist
    // first and is emptied at the end, which TearDown does not do.
    InitRenderBufferManager();
    RenderTextureDescriptor desc;
    desc.width = desc.height = 32;
    {
        StereoRenderTexture stereo;
        LogCapture log;
        stereo.Release();
        EXPECT_EQ(log.Text(), "Can't release a temp StereoRenderTexture that is not allocated.\n");
        stereo.Allocate(desc);
        ASSERT_FALSE(stereo.IsNull());
        EXPECT_EQ(stereo.Get(1), stereo.Get(0)) << "eye 1 without a right texture gets the left";
        RenderTexture* left = stereo.Get(0);
        // A second Allocate is refused with a message and keeps the texture it has. The expected
        // text has both messages because the capture goes on collecting.
        stereo.Allocate(desc);
        EXPECT_EQ(log.Text(), "Can't release a temp StereoRenderTexture that is not allocated.\nStereoRenderTexture already allocated.\n");
        EXPECT_EQ(stereo.Get(0), left);
    }
    desc.vrUsage = 1;
    StereoRenderTexture pair;
    pair.Allocate(desc);
    EXPECT_NE(pair.Get(1), pair.Get(0));
    pair.Release();
    EXPECT_TRUE(pair.IsNull());
    GetRenderBufferManager().Cleanup();
}
}
