/*
 * Checks the paged table that maps resource ids to pointers and the allocator that hands out
 * texture ids. The first test writes through UpdateResource and reads back through Get, HasPage
 * and the log, the second goes through a device into the process-wide table, and the last two
 * follow ids from Create through Free and back. The allocator tests depend on call order, since a
 * freed id waits in a queue.
 */
#include <gtest/gtest.h>
#include <memory>
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

TEST(ResourceIDMap, PagesAreMadeOnFirstWriteAndIdsPastTheLastPageAreRefused)
{
    std::unique_ptr<ResourceIDMap> map(new ResourceIDMap());
    int object = 0;
    // Ids are grouped 1024 to a page: 5000 / 1024 is 4, so reading an id nobody wrote must leave
    // page 4 unmade.
    EXPECT_EQ(map->Get(5000), nullptr);
    EXPECT_FALSE(map->HasPage(4));

    UpdateResource(*map, 1048575, &object);
    EXPECT_TRUE(map->HasPage(1023));
    EXPECT_EQ(map->Get(1048575), &object);
    // 1047552 is 1023 x 1024, the first id of the page just made, so its untouched slots must read
    // as null.
    EXPECT_EQ(map->Get(1047552), nullptr);

    {
        LogCapture log;
        UpdateResource(*map, 1048576, &object);
        EXPECT_EQ(map->Get(1048576), nullptr);
        EXPECT_EQ(log.Text(), "Resource ID out of range in UpdateResource: 1048576 (max is 1048575)\n"
                              "Resource ID out of range in GetResource: 1048576 (max is 1048575)\n");
    }
    UpdateResource(*map, 1048575, nullptr);
    EXPECT_EQ(map->Get(1048575), nullptr);
    map->ClearResourceIDMap();
    EXPECT_FALSE(map->HasPage(1023));
}

TEST(ResourceIDMap, DevicesRegisterNativeTexturesInTheProcessMap)
{
    RecordingGfxDevice device;
    int native = 0;
    device.RegisterNativeTexture(4321, &native);
    EXPECT_EQ(GetResource(4321), &native);
    device.UnregisterNativeTexture(4321);
    EXPECT_EQ(GetResource(4321), nullptr);
}

TEST(TextureIdAllocator, IdsStartAtElevenAndFreedOnesComeBackOnlyAfterTheDelay)
{
    TextureIdAllocator ids;
    EXPECT_EQ(ids.Create(), 11u);
    EXPECT_EQ(ids.Create(), 12u);
    ids.Free(11);
    EXPECT_EQ(ids.Create(), 13u);

    // 11 is handed out again only once more than 1024 freed ids wait: 1023 further frees are not
    // enough, the 1024th is.
    std::vector<uint32_t> more;
    for (int i = 0; i < 1024; ++i)
        more.push_back(ids.Create());
    for (int i = 0; i < 1023; ++i)
        ids.Free(more[size_t(i)]);
    EXPECT_EQ(ids.Create(), 13u + 1024u + 1u);
    ids.Free(more[1023]);
    EXPECT_EQ(ids.Create(), 11u);
    EXPECT_EQ(ids.Create(), 13u + 1024u + 2u);
}

TEST(TextureIdAllocator, IdsNeverHandedOutAreIgnored)
{
    TextureIdAllocator ids;
    const uint32_t first = ids.Create();
    for (uint32_t bad : {0u, 1u, 10u, 500u, 0xFFFFFFFFu})
        ids.Free(bad);
    // Had any of them entered the queue, 1025 frees of real ids would hand one back first.
    std::vector<uint32_t> live;
    // The live ids run from 12 to 1036, so 500 is a real id by now although it was not when it was
    // freed above.
    for (int i = 0; i < 1025; ++i)
        live.push_back(ids.Create());
    ids.Free(first);
    for (int i = 0; i < 1024; ++i)
        ids.Free(live[size_t(i)]);
    EXPECT_EQ(ids.Create(), first);
}
