/*
 * Tests the records of managed classes that engine modules look up in their assemblies: which
 * misses are logged, when a record is built and rebuilt, and how calls through the proxies report
 * exceptions. Small classes are registered under two test assemblies, and each test uses Serve to
 * offer one of them, or an assembly without classes, under a module assembly's name. Serve has to
 * come before the record's accessor, because the first access does the lookups and keeps the
 * result. The tests then compare the record's pointers and the captured log messages.
 */
#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "Modules/XR/XRScriptingClasses.h"
#include "Modules/ZelkoWebRequest/ZelkoWebRequestScriptingClasses.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/Dynamics/PhysicsScriptingClasses.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/Tests/ModuleAssemblyStandIn.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Stand-ins of module assemblies: a physics module without Collider, ContactPoint and
// RaycastHit, and an XR module whose descriptor registry throws.
namespace RecordTests
{
    // The bodies stay empty because the physics tests compare only the class pointers.
    struct BoxCollider : ManagedObject { ZELKO_MANAGED_CLASS(); };
    struct CapsuleCollider : ManagedObject { ZELKO_MANAGED_CLASS(); };
    struct Collision : ManagedObject { ZELKO_MANAGED_CLASS(); };
    struct ControllerColliderHit : ManagedObject { ZELKO_MANAGED_CLASS(); };
    struct MeshCollider : ManagedObject { ZELKO_MANAGED_CLASS(); };
    struct SphereCollider : ManagedObject { ZELKO_MANAGED_CLASS(); };

    struct SubsystemDescriptors : ManagedObject
    {
        // Raises at once, so a test can follow an exception from managed code through the proxy;
        // the tests look for the text "cleared twice".
        static void Internal_ClearManagedDescriptors() { RaiseManagedExceptionByName("System", "InvalidOperationException", "cleared twice"); }
        ZELKO_MANAGED_CLASS();
    };
    struct SubsystemInstances : ManagedObject
    {
        // Counts the calls, to show that the proxy reached the method. It is static and outlives a
        // test, so the test sets it to 0 before calling.
        static int s_Cleared;
        static void Internal_ClearManagedInstances() { ++s_Cleared; }
        ZELKO_MANAGED_CLASS();
    };
    int SubsystemInstances::s_Cleared = 0;
}

// These names differ from the module assemblies' own. Serve maps "ZelkoEngine.PhysicsModule.dll"
// to this one, and log messages carry the module's name, not this one.
#define PHYSICS_TEST_ASSEMBLY "RecordTests.PhysicsModule.dll"
#define XR_TEST_ASSEMBLY "RecordTests.XRModule.dll"
// Lookups go by the namespace and name given here, not by the C++ type: RecordTests::BoxCollider
// is found as ZelkoEngine.BoxCollider, and SubsystemDescriptors below as
// Internal_SubsystemDescriptors.
ZELKO_BEGIN_MANAGED_CLASS(RecordTests::BoxCollider, PHYSICS_TEST_ASSEMBLY, "ZelkoEngine", "BoxCollider", ManagedObject)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(RecordTests::CapsuleCollider, PHYSICS_TEST_ASSEMBLY, "ZelkoEngine", "CapsuleCollider", ManagedObject)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(RecordTests::Collision, PHYSICS_TEST_ASSEMBLY, "ZelkoEngine", "Collision", ManagedObject)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(RecordTests::ControllerColliderHit, PHYSICS_TEST_ASSEMBLY, "ZelkoEngine", "ControllerColliderHit", ManagedObject)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(RecordTests::MeshCollider, PHYSICS_TEST_ASSEMBLY, "ZelkoEngine", "MeshCollider", ManagedObject)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(RecordTests::SphereCollider, PHYSICS_TEST_ASSEMBLY, "ZelkoEngine", "SphereCollider", ManagedObject)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(RecordTests::SubsystemDescriptors, XR_TEST_ASSEMBLY, "ZelkoEngine.Experimental", "Internal_SubsystemDescriptors", ManagedObject)
    ZELKO_METHOD(Internal_ClearManagedDescriptors, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(RecordTests::SubsystemInstances, XR_TEST_ASSEMBLY, "ZelkoEngine.Experimental", "Internal_SubsystemInstances", ManagedObject)
    ZELKO_METHOD(Internal_ClearManagedInstances, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
    // Adds nothing to the fixture; it gives these tests a suite name of their own.
    class ModuleScriptingClassesTest : public ModuleAssemblyStandInTest
    {
    };
}

TEST_F(ModuleScriptingClassesTest, PhysicsRecordLogsOnlyItsLoggedEntries)
{
    Serve("ZelkoEngine.PhysicsModule.dll", PHYSICS_TEST_ASSEMBLY);
    // Starts after Serve and before the accessor, so it captures the messages of the lookups and
    // nothing from the preparation.
    LogCapture log;
    const PhysicsScriptingClasses& record = GetPhysicsScriptingClasses();
    EXPECT_EQ(record.boxCollider, &RecordTests::BoxCollider::s_ManagedClass);
    EXPECT_EQ(record.collision, &RecordTests::Collision::s_ManagedClass);
    EXPECT_EQ(record.sphereCollider, &RecordTests::SphereCollider::s_ManagedClass);
    // A class that is not found leaves null in its field, whether or not the miss is logged.
    EXPECT_EQ(record.collider, nullptr);
    EXPECT_EQ(record.contactPoint, nullptr);
    EXPECT_EQ(record.raycastHit, nullptr);
    // Three classes are not found but only Collider is logged; ContactPoint and RaycastHit are the
    // quiet ones.
    ASSERT_EQ(log.Entries().size(), 1u) << "the quiet entries log nothing";
    EXPECT_EQ(log.Entries()[0].message, "Unable to find type [ZelkoEngine.PhysicsModule.dll]ZelkoEngine.Collider");
}

// With no classes served, every lookup of the record fails. The log should hold 26 messages: one
// for GameCenterPlatform, 21 for its methods and four for the data types.
TEST_F(ModuleScriptingClassesTest, MissingClassLogsItselfAndEachOfItsMethodsInOrder)
{
    Serve("ZelkoEngine.GameCenterModule.dll", nullptr);
    LogCapture log;
    const GameCenterScriptingClasses& record = GetGameCenterScriptingClasses();
    EXPECT_EQ(record.gameCenterPlatform, nullptr);
    EXPECT_EQ(record.gameCenterPlatform_AuthenticateCallbackWrapper, nullptr);

    // Listed in the order in which the lookups run, since the messages are compared in order.
    const char* const methods[] = {"AchievementCallbackWrapper", "AuthenticateCallbackWrapper", "ClearAchievementDescriptions",
                                   "ClearFriends", "ClearUsers", "LeaderboardCallbackWrapper", "PopulateLocalUser",
                                   "ProgressCallbackWrapper", "SafeSetUserImage", "ScoreCallbackWrapper",
                                   "ScoreLoaderCallbackWrapper", "SetAchievementDescription", "SetAchievementDescriptionImage",
                                   "SetFriendImage", "SetFriends", "SetUser", "SetUserImage",
                                   "TriggerAchievementDescriptionCallback", "TriggerFriendsCallbackWrapper",
                                   "TriggerResetAchievementCallback", "TriggerUsersCallbackWrapper"};
    const std::string where = "[ZelkoEngine.GameCenterModule.dll]ZelkoEngine.SocialPlatforms.GameCenter.";
    std::vector<std::string> expected = {"Unable to find type " + where + "GameCenterPlatform"};
    for (const char* method : methods)
        expected.push_back(std::string("Unable to find method ") + method + " in " + where + "GameCenterPlatform");
    for (const char* data : {"GcAchievementData", "GcAchievementDescriptionData", "GcScoreData", "GcUserProfileData"})
        expected.push_back("Unable to find type " + where + data);
    std::vector<std::string> logged;
    for (const LogCapture::Entry& entry : log.Entries())
        logged.push_back(entry.message);
    // Comparing whole vectors makes an extra, absent or misplaced message fail, and prints both
    // lists.
    EXPECT_EQ(logged, expected);
}

// No class is found here either, yet only the two method misses are expected; the classes that
// hold them are not reported themselves.
TEST_F(ModuleScriptingClassesTest, WebRequestRecordIsQuietAboutDownloadHandlers)
{
    Serve("ZelkoEngine.ZelkoWebRequestModule.dll", nullptr);
    LogCapture log;
    // The record is not used; the call is made for the messages its lookups log.
    GetZelkoWebRequestScriptingClasses();
    const std::vector<std::string> expected = {
        "Unable to find method ValidateCertificateNative in [ZelkoEngine.ZelkoWebRequestModule.dll]ZelkoEngine.Networking.CertificateHandler",
        "Unable to find method RedirectTo in [ZelkoEngine.ZelkoWebRequestModule.dll]ZelkoEngineInternal.WebRequestUtils"};
    std::vector<std::string> logged;
    for (const LogCapture::Entry& entry : log.Entries())
        logged.push_back(entry.message);
    EXPECT_EQ(logged, expected);
}

// Goes through a record's life: absent, built by the first access, cleared with the scripting
// classes, then rebuilt by the set up without another access.
TEST_F(ModuleScriptingClassesTest, AccessorBuildsOnceAndEverySetUpRebuilds)
{
    Serve("ZelkoEngine.PhysicsModule.dll", PHYSICS_TEST_ASSEMBLY);
    // This accessor only reports and does not build, so the null shows that SetUp dropped a record
    // left by an earlier test.
    EXPECT_EQ(GetPhysicsScriptingClassesIfBuilt(), nullptr) << "cleared with the scripting classes";
    LogCapture log;
    const PhysicsScriptingClasses* first = &GetPhysicsScriptingClasses();
    EXPECT_EQ(&GetPhysicsScriptingClasses(), first);
    // The one message is the Collider miss. A second round of lookups would have logged it again.
    EXPECT_EQ(MessagesNaming(log, "ZelkoEngine.PhysicsModule.dll").size(), 1u) << "the second call looks nothing up";

    // The assemblies go away and come back: the builder was registered once, so it runs once.
    CleanUpScriptingClasses(m_Common);
    EXPECT_EQ(GetPhysicsScriptingClassesIfBuilt(), nullptr);
    // The accessor is not called after this line, so a record that exists below was built by the
    // set up itself.
    SetUpScriptingClasses(m_Common, GetScriptingCorlibImage());
    ASSERT_NE(GetPhysicsScriptingClassesIfBuilt(), nullptr);
    EXPECT_EQ(GetPhysicsScriptingClassesIfBuilt()->meshCollider, &RecordTests::MeshCollider::s_ManagedClass);
    // One message from the first build and one from the rebuild. A builder registered twice would
    // run twice here and make it three. The filter by assembly keeps out messages about other
    // assemblies.
    EXPECT_EQ(MessagesNaming(log, "ZelkoEngine.PhysicsModule.dll").size(), 2u);
}

// Three cases, each with a log capture of its own: an exception with a slot to take it, the same
// exception without a slot, and a call that succeeds.
TEST_F(ModuleScriptingClassesTest, ManagedCallReturnsTheExceptionInTheSlotOrLogsIt)
{
    Serve("ZelkoEngine.XRModule.dll", XR_TEST_ASSEMBLY);
    // The record is built before the proxies are called; its value is not needed.
    GetXRScriptingClasses();
    {
        LogCapture log;
        ScriptingExceptionPtr exception = nullptr;
        Internal_SubsystemDescriptorsProxy::Internal_ClearManagedDescriptors(&exception);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(GetManagedExceptionMessage(exception), "cleared twice");
        EXPECT_TRUE(log.Entries().empty()) << "an exception returned in the slot is not logged";
    }
    {
        LogCapture log;
        // Without a slot the caller gets no exception back, so the log entry is the only trace of
        // it.
        Internal_SubsystemDescriptorsProxy::Internal_ClearManagedDescriptors();
        ASSERT_EQ(log.Entries().size(), 1u);
        // Searches for the text instead of comparing it whole, because the logged message may hold
        // more than the exception's own.
        EXPECT_NE(log.Entries()[0].message.find("cleared twice"), std::string::npos);
    }
    {
        LogCapture log;
        RecordTests::SubsystemInstances::s_Cleared = 0;
        ScriptingExceptionPtr exception = nullptr;
        Internal_SubsystemInstancesProxy::Internal_ClearManagedInstances(&exception);
        // A successful call leaves the slot null, so a caller can test it after the call.
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(RecordTests::SubsystemInstances::s_Cleared, 1);
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(ModuleScriptingClassesTest, ManagedCallOfAMissingMethodLogsAndCallsNothing)
{
    Serve("ZelkoEngine.XRModule.dll", nullptr);
    GetXRScriptingClasses();
    // Starts after the record is built, so the misses of the lookups are not counted and the
    // single entry below comes from the call.
    LogCapture log;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(Internal_SubsystemInstancesProxy::Internal_ClearManagedInstances(&exception), nullptr);
    // The slot stays null although nothing was called: a caller that checks only the slot cannot
    // tell this from success, and the log entry is what shows it.
    EXPECT_EQ(exception, nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Failed to call function because it was null");
}
