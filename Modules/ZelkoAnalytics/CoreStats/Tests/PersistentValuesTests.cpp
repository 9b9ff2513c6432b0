/*
 * Checks the JSON form of the persistent values: the fixed order on saving, free order and missing
 * members on loading, and what a reset keeps. A second test sends the text through the analytics
 * service's file functions, with a temporary manager in the global table.
 */
#include <gtest/gtest.h>
#include <string>
#include "Modules/CloudWebServices/CloudServiceHandler.h"
#include "Modules/CloudWebServices/CloudWebServicesManager.h"
#include "Modules/CloudWebServices/Tests/CloudTestSupport.h"
#include "Modules/ZelkoAnalytics/CoreStats/PersistentValues.h"

using ZelkoEngine::Analytics::PersistentValues;

namespace
{
// Saves through the public function and returns a standard string, which can be compared directly
// with the raw literals.
std::string Saved(PersistentValues& values)
{
    core::string text;
    values.SaveToText(text);
    return text.c_str();
}
}

TEST(PersistentValues, SaveInTheirOrderAndLoadInAnyOrderKeepingWhatIsMissing)
{
    PersistentValues values;
    EXPECT_EQ(Saved(values), R"({"config_etag":"","app_info_hash":0,"app_installed":false,"engine_ver":"","app_ver":"",)"
                             R"("custom_event_time":0,"custom_event_count":0})");
    // An empty text counts as nothing stored, and the caller learns it from the false result.
    EXPECT_FALSE(values.LoadFromText(core::string()));

    // The text below has no custom_event_count, so this 9 must come through the load.
    values.m_CustomEventCount = 9;
    // The members stand in another order than the one used for saving. The entity tag contains
    // quotation marks of its own, which are escaped in the JSON.
    ASSERT_TRUE(values.LoadFromText(core::string(R"({"app_ver":"1.0","app_installed":true,"app_info_hash":3040303002,)"
                                                 R"("engine_ver":"2018.2.5f1","config_etag":"\"e1\"","custom_event_time":18446744073709551615})")));
    EXPECT_EQ(values.m_ApplicationVersion, core::string("1.0"));
    EXPECT_EQ(values.m_EngineVersion, core::string("2018.2.5f1"));
    EXPECT_EQ(values.m_ConfigEtag, core::string("\"e1\""));
    EXPECT_TRUE(values.m_AppInstalled);
    // Above 2^31 it stays an unsigned number.
    EXPECT_EQ(values.m_AppInfoHash, 3040303002u);
    // This is 2^64 - 1, the largest value of the type; a detour through a double would not keep it
    // exact.
    EXPECT_EQ(values.m_CustomEventTime, 18446744073709551615ull);
    // The member the text lacks keeps its value.
    EXPECT_EQ(values.m_CustomEventCount, 9u);
    const std::string saved = Saved(values);
    // Loaded values go back out in the fixed order, with the quotes of the entity tag escaped
    // again.
    EXPECT_EQ(saved, R"({"config_etag":"\"e1\"","app_info_hash":3040303002,"app_installed":true,"engine_ver":"2018.2.5f1",)"
                     R"("app_ver":"1.0","custom_event_time":18446744073709551615,"custom_event_count":9})");

    // A new object is filled from the saved text, so equal output cannot come from members that
    // were already set.
    PersistentValues reread;
    ASSERT_TRUE(reread.LoadFromText(core::string(saved.c_str())));
    EXPECT_EQ(Saved(reread), saved);

    // A reset keeps the reported versions.
    reread.Reset();
    // The versions stay although the installed flag is false again; the counters return to 0 along
    // with the hash and the entity tag.
    EXPECT_EQ(Saved(reread), R"({"config_etag":"","app_info_hash":0,"app_installed":false,"engine_ver":"2018.2.5f1","app_ver":"1.0",)"
                             R"("custom_event_time":0,"custom_event_count":0})");
}

TEST(PersistentValues, RoundTripThroughTheServiceFolder)
{
    ScopedCloudDataHome home;
    // Remembered so that the slot can be given back at the end, whether it held a manager or not.
    GameManager* previous = GetManagerFromTable(kCloudWebServicesManagerSlot);
    CloudWebServicesManager* manager = CreateObject<CloudWebServicesManager>();
    SetManagerInTable(kCloudWebServicesManagerSlot, manager);
    CloudServiceHandler* handler = manager->GetServiceHandler(kCloudServiceAnalytics);
    ASSERT_TRUE(handler->Initialize(core::string("project"), 0));
    PersistentValues values;
    values.m_AppInstalled = true;
    // Above 2^31, so the trip through the file also covers the unsigned form.
    values.m_AppInfoHash = 4000000000u;
    core::string text;
    values.SaveToText(text);
    ASSERT_TRUE(handler->WriteFile(core::string("values"), text));
    core::string stored;
    ASSERT_TRUE(handler->ReadFile(core::string("values"), stored));
    // Starts from the defaults, so the flag and hash checked below can come from nowhere but the
    // stored text.
    PersistentValues loaded;
    ASSERT_TRUE(loaded.LoadFromText(stored));
    EXPECT_TRUE(loaded.m_AppInstalled);
    EXPECT_EQ(loaded.m_AppInfoHash, 4000000000u);
    // The manager is shut down first, then the slot gets its earlier content, and the object is
    // deleted last. In this order the table does not point to a deleted manager.
    manager->ShutdownAll();
    SetManagerInTable(kCloudWebServicesManagerSlot, previous);
    DeleteObject(manager);
}
