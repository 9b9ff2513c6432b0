// The analytics unit's manager: its type record, and the version-tolerant read of a stored form,
// which finds its "Base" node or reads nothing at all.
#include <gtest/gtest.h>
#include "Modules/ZelkoAnalytics/ZelkoAnalyticsManager.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

TEST(ZelkoAnalyticsManagerTest, IsClass303OfTheAnalyticsModule)
{
    const RTTI* type = ZelkoAnalyticsManager::GetTypeStatic();
    EXPECT_STREQ(type->className, "ZelkoAnalyticsManager");
    EXPECT_STREQ(type->classNamespace, "");
    EXPECT_STREQ(type->module, "ZelkoAnalytics");
    EXPECT_EQ(type->persistentTypeID, 303);
}

TEST(ZelkoAnalyticsManagerTest, ASafeReadWithoutABaseNodeReadsNothing)
{
    ZelkoAnalyticsManager* manager = CreateObject<ZelkoAnalyticsManager>();
    const uint32_t hideFlags = manager->GetHideFlags();
    StoredData own = Store(*manager);
    EXPECT_STREQ(own.tree.Root().Name(), "Base");
    EXPECT_STREQ(own.tree.Root().Type(), "ZelkoAnalyticsManager");
    EXPECT_TRUE(ReadObjectTolerantly(*manager, own));

    // A stored form without a "Base" node: nothing is entered and nothing read.
    uint8_t bytes[16] = {0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t* block = bytes;
    MemoryCacherReadBlocks reader(&block, 4, sizeof(bytes));
    SafeReadTransfer transfer;
    transfer.Prepare(TypeTreeCursor(), 0, 0, kMemTempAlloc).Init(reader, 0, 4);
    EXPECT_EQ(transfer.BeginTransfer("Base", manager->GetType()->className, nullptr, kMatchAnyType), kSafeReadNotStored);
    manager->VirtualTransferSafeRead(transfer);
    transfer.GetCache().End();
    EXPECT_EQ(manager->GetHideFlags(), hideFlags);
    // Nothing read, so the manager stores what it stored before.
    const StoredData again = Store(*manager);
    EXPECT_EQ(again.bytes, own.bytes);
    DeleteObject(manager);
}
