/*
 * Walks the init and cleanup registry to check that the manager's cleanup entry is there exactly
 * once with no initializer, and that the slot reads null both before and after the cleanup runs.
 */
#include <gtest/gtest.h>
#include "Modules/TarrowTransport/NetTransportManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

TEST(NetTransportManager, TheSlotStaysEmptyAndItsCleanupEntryIsRegisteredWithoutAnInitializer)
{
    EXPECT_EQ(GetNetTransportManager(), nullptr);
    int entries = 0;
    for (InitCleanupRegistry::Node* node = InitCleanupRegistry::GetHead(); node != nullptr; node = node->next)
    {
        if (node->cleanup != &CleanupNetTransportManager)
            continue;
        ++entries;
        EXPECT_EQ(node->initialize, nullptr);
    }
    EXPECT_EQ(entries, 1);
    CleanupNetTransportManager(nullptr);
    EXPECT_EQ(GetNetTransportManager(), nullptr);
}
