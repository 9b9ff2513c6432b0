/*
 * Checks the lookup table of built-in resources through the shared manager and through a fresh,
 * unfilled one. Lookup by class and name first gives an instance ID, with 0 for no match, and
 * loading then turns a match into an object or logs a failure. The first test relies on the
 * graphics start-up having filled the shared manager, while the second needs no start-up data.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
const RTTI* ClassOfID(int32_t classID)
{
    return FindTypeByPersistentTypeID(classID);
}

TEST(BuiltinResourceManager, TableIsSortedAndHandsOutIDsByExactClass)
{
    // Filled by the graphics start-up of the test environment.
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    const dynamic_array<BuiltinResourceEntry>& entries = manager.GetEntries();
    ASSERT_EQ(entries.size(), 62u);
    EXPECT_STREQ(manager.GetResourcePath().c_str(), "Library/zelko default resources");
    for (size_t i = 1; i < entries.size(); ++i)
    {
        // Entries are ordered by name, then by persistent type ID where names are equal. The
        // comparison is strict, so a repeated name and class pair fails too. "Arial.ttf" is listed
        // for classes 28 and 128, and the entry for 28 must come first.
        const int c = strcmp(entries[i - 1].name, entries[i].name);
        EXPECT_TRUE(c < 0 || (c == 0 && entries[i - 1].type->persistentTypeID < entries[i].type->persistentTypeID)) << entries[i].name;
    }

    const RTTI* font = ClassOfID(128);
    const RTTI* texture2D = ClassOfID(28);
    const int32_t fontID = manager.GetResourceInstanceID(font, "Arial.ttf");
    const int32_t textureID = manager.GetResourceInstanceID(texture2D, "Arial.ttf");
    EXPECT_NE(fontID, 0);
    EXPECT_NE(textureID, 0);
    EXPECT_NE(fontID, textureID);
    // The path differs in case from the manager's own path, yet it must lead to the same instance
    // ID, so path lookup may not depend on case.
    EXPECT_EQ(fontID, GetPersistentManager().GetInstanceIDForPathAndLocalID("library/ZELKO default resources", 10102));
    // The name exists, but not under class 27, so the result is 0 rather than the entry of another
    // class.
    EXPECT_EQ(manager.GetResourceInstanceID(ClassOfID(27), "Arial.ttf"), 0);
    EXPECT_EQ(manager.GetResourceInstanceID(texture2D, "Missing.png"), 0);
    // A class this build lacks is listed under its placeholder record.
    const RTTI* computeShader = GetOrCreateUnregisteredType(72);
    EXPECT_NE(manager.GetResourceInstanceID(computeShader, "internalskinning.compute"), 0);

    LogCapture log;
    // Unlike the ID lookups above, a failed load has to log its message, exactly once per request.
    EXPECT_EQ(manager.GetResource(ClassOfID(27), "Arial.ttf"), nullptr);
    EXPECT_EQ(manager.GetResource(texture2D, "Missing.png"), nullptr);
    const std::string text = log.Text();
    EXPECT_EQ(CountOccurrences(text, "The resource Arial.ttf could not be loaded from the resource file!"), 1);
    EXPECT_EQ(CountOccurrences(text, "The resource Missing.png could not be loaded from the resource file!"), 1);
}

TEST(BuiltinResourceManager, RequestsBeforeFillingFindNothingAndSoftPsdIsRefusedSilently)
{
    BuiltinResourceManager empty;
    LogCapture log;
    // "Soft.psd" returns null without a message. The same capture then sees one message for
    // "Arial.ttf", which shows that the silence belongs to that name and not to the empty table.
    EXPECT_EQ(empty.GetResource(ClassOfID(28), "Soft.psd"), nullptr);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(empty.GetResource(ClassOfID(128), "Arial.ttf"), nullptr);
    EXPECT_EQ(CountOccurrences(log.Text(), "The resource Arial.ttf could not be loaded from the resource file!"), 1);
    EXPECT_EQ(empty.GetResourceInstanceID(ClassOfID(128), "Arial.ttf"), 0);
    // Unloading must cope with a name that was never listed and with a table that has no entries.
    empty.UnloadResource(ClassOfID(128), "Arial.ttf");
    empty.UnloadAllResources();
}
}
