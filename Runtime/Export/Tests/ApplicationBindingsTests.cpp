/*
 * Calls the engine's internal calls by their managed signature strings, as scripts reach them, and
 * compares the outcome with native state: the input manager's quit flags, the screen manager's
 * size, the graphics capabilities, the shell keyboard and the blocks of the default allocator. The
 * call objects at the top are shared by the tests, and the fixture registers the call table before
 * each test so that they can resolve. Several tests write to process-wide singletons; they keep
 * the old value first and put it back at the end, so that later tests find it unchanged.
 */
#include "Modules/ZelkoAnalytics/RemoteSettings/RemoteSettingsStore.h"
#include "PlatformDependent/dEviruVuzido/ApplicationServices.h"
#include "Platform/Shell/ShellTouches.h"
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/Keyboard.h"
#include "PlatformDependent/dEviruVuzido/Notifications.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Export/Tests/FakeManagedObject.h"
#include "Runtime/File/ApplicationPaths.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <zlib.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The string picks the internal call by its managed name and parameter types, while the template
// argument gives the C++ signature it is called with. The two have to agree in the order and width
// of the parameters.
ManagedInternalCall<void()> s_Quit("ZelkoEngine.Application::Quit()");
ManagedInternalCall<int32_t()> s_GetPlatform("ZelkoEngine.Application::get_platform()");
ManagedInternalCall<ScriptingStringPtr()> s_GetPersistentDataPath("ZelkoEngine.Application::get_persistentDataPath()");
ManagedInternalCall<void(ScriptingStringPtr)> s_OpenURL("ZelkoEngine.Application::OpenURL(System.String)");
ManagedInternalCall<int32_t()> s_ScreenWidth("ZelkoEngine.Screen::get_width()");
ManagedInternalCall<int32_t()> s_ScreenHeight("ZelkoEngine.Screen::get_height()");
ManagedInternalCall<void(int32_t)> s_SetSleepTimeout("ZelkoEngine.Screen::set_sleepTimeout(System.Int32)");
// An IntPtr crosses as void* and an Int32& as a pointer to int32_t, which lets a test see whether
// the call wrote to it.
ManagedInternalCall<void(void*, int32_t*, int32_t*)> s_GetSystemExt(
    "ZelkoEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
ManagedInternalCall<int32_t(int32_t, int32_t, int32_t*, int32_t*)> s_RelativeMouseAt(
    "ZelkoEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)");
ManagedInternalCall<int32_t()> s_OperatingSystemFamily("ZelkoEngine.SystemInfo::GetOperatingSystemFamily()");
// The two managed enums travel as plain int32_t, so a test can pass values that no enum member
// has, such as -1 or 1 << 30.
ManagedInternalCall<bool(int32_t, int32_t)> s_IsFormatSupported(
    "ZelkoEngine.SystemInfo::IsFormatSupported(ZelkoEngine.Experimental.Rendering.GraphicsFormat,"
    "ZelkoEngine.Experimental.Rendering.FormatUsage)");
// The resulting structure comes back through a pointer in the last parameter and not as a return
// value.
ManagedInternalCall<void(ScriptingStringPtr, ZelkoEngine::PropertyName*)> s_PropertyNameFromString(
    "ZelkoEngine.PropertyNameUtils::PropertyNameFromString_Injected(System.String,ZelkoEngine.PropertyName&)");
// This call and the two notification calls below take the native record itself, not its managed
// wrapper.
ManagedInternalCall<void(void*)> s_DestroyRemoteConfig("ZelkoEngine.RemoteConfigSettings::Internal_Destroy(System.IntPtr)");
ManagedInternalCall<void(void*)> s_DestroyLocalNotification("ZelkoEngine.iOS.NotificationHelper::DestroyLocal(System.IntPtr)");
ManagedInternalCall<void(void*)> s_DestroyRemoteNotification("ZelkoEngine.iOS.NotificationHelper::DestroyRemote(System.IntPtr)");

using KeyboardArguments = ZelkoEngine::TouchScreenKeyboard_InternalConstructorHelperArguments;
// The settings come as a pointer to one structure; of the two objects after it, the first is the
// text and the second the placeholder.
ManagedInternalCall<void*(const KeyboardArguments*, ScriptingObjectPtr, ScriptingObjectPtr)> s_KeyboardCreate(
    "ZelkoEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
    "ZelkoEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)");
ManagedInternalCall<void(void*)> s_KeyboardDestroy("ZelkoEngine.TouchScreenKeyboard::Internal_Destroy(System.IntPtr)");
// These two are instance calls: they get the managed object and find the native record in its
// first field.
ManagedInternalCall<ScriptingStringPtr(ScriptingObjectPtr)> s_KeyboardText("ZelkoEngine.TouchScreenKeyboard::get_text()");
ManagedInternalCall<int32_t(ScriptingObjectPtr)> s_KeyboardStatus("ZelkoEngine.TouchScreenKeyboard::get_status()");

// The 36 internal calls of the application, time, random, preferences and logging classes.
const char* const kClassesOfThisArea[] = {
    "ZelkoEngine.Application::", "ZelkoEngine.DebugLogHandler::", "ZelkoEngine.Display::",
    "ZelkoEngine.Screen::", "ZelkoEngine.TouchScreenKeyboard::", "ZelkoEngine.iOS.NotificationHelper::",
    "ZelkoEngine.PlayerPrefs::", "ZelkoEngine.PropertyNameUtils::", "ZelkoEngine.Random::",
    "ZelkoEngine.RemoteConfigSettings::", "ZelkoEngine.SystemInfo::", "ZelkoEngine.Time::",
    "ZelkoEngine.ZelkoLogWriter::",
};

class ApplicationBindingsTest : public ::testing::Test
{
protected:
    // Runs before each test, so registration has to stand being repeated within one process.
    void SetUp() override { RegisterAllInternalCalls(); }
};

TEST_F(ApplicationBindingsTest, EveryCallOfTheAreaIsBoundAndNoLongerPending)
{
    size_t bound = 0;
    // Calls are picked by class prefix. The trailing "::" keeps a prefix from matching a class
    // whose name merely begins the same way, and since no prefix in the list begins another, a
    // call is counted once at most.
    for (size_t i = 0; i < GetAllInternalCallCount(); ++i)
        for (const char* prefix : kClassesOfThisArea)
            if (strncmp(GetAllInternalCallName(i), prefix, strlen(prefix)) == 0)
            {
                EXPECT_FALSE(IsInternalCallPending(i)) << GetAllInternalCallName(i);
                EXPECT_NE(ResolveManagedInternalCall(GetAllInternalCallName(i), 0), nullptr);
                ++bound;
            }
    // An exact count catches a call that went missing as well as one that was added; a change to
    // the area's calls has to change this number too.
    EXPECT_EQ(bound, 36u);
}

TEST_F(ApplicationBindingsTest, QuitSetsBothQuitFlagsOfTheInputManager)
{
    // A new input manager takes the slot for this test, so that the quit flags land on an object
    // the test owns and not on the one that was in use.
    GameManager* previous = GetManagerFromTable(kInputManagerSlot);
    InputManager* input = CreateObject<InputManager>();
    SetManagerInTable(kInputManagerSlot, input);
    // Both flags are cleared by hand, so that finding them true can only be the work of the call
    // and not of the constructor.
    input->m_QuitAndExit = false;
    input->m_QuitStopFrames = false;
    s_Quit();
    EXPECT_TRUE(input->m_QuitAndExit);
    EXPECT_TRUE(input->m_QuitStopFrames);

    // With the slot empty the call has no flags to set; it must log one entry and return.
    SetManagerInTable(kInputManagerSlot, nullptr);
    {
        LogCapture log;
        s_Quit();
        ASSERT_EQ(log.Entries().size(), 1u) << "refused with an error, not a crash";
    }
    // The slot goes back to its previous manager before the test's own is deleted, so the table
    // never holds a pointer to a deleted object.
    SetManagerInTable(kInputManagerSlot, previous);
    DeleteObject(input);
}

TEST_F(ApplicationBindingsTest, PlatformFactsPathAndURL)
{
    EXPECT_EQ(s_GetPlatform(), 8);
    EXPECT_EQ(s_OperatingSystemFamily(), 0);
    {
        // The getter makes the folder; the folders it makes are taken away again, so the user's
        // folders (under the test program's stand-in home) are left as they were.
        const std::string documents = GetPersistentDataPathUncreated().c_str();
        ASSERT_FALSE(documents.empty());
        // Lists the missing folders from the deepest up to the first that exists. If only /home/u
        // exists and the path is /home/u/a/b, the list is /home/u/a/b, then /home/u/a.
        std::vector<std::string> made;
        for (std::string folder = documents; !folder.empty() && folder != "/" && !DirectoryExists(core::string(folder.c_str()));
             folder = folder.substr(0, folder.rfind('/')))
            made.push_back(folder);
        EXPECT_EQ(ScriptingStringToUtf8(s_GetPersistentDataPath()), GetPersistentDataPathApplicationSpecific());
        // The path is the same before and after the getter ran, so the list built above names the
        // folders it has made.
        EXPECT_EQ(GetPersistentDataPathApplicationSpecific(), core::string(documents.c_str()));
        // rmdir removes only empty folders, so the deepest must go first. A failure here also
        // shows a folder that was never made or that something was written into.
        for (const std::string& folder : made)
            EXPECT_EQ(rmdir(folder.c_str()), 0) << folder;
    }

    LogCapture log;
    // The address holds a space and a two-byte UTF-8 character, and the logged line must show both
    // as they were passed, without percent escapes.
    s_OpenURL(CreateScriptingString("https://example.com/a b?c=\xC3\xA9"));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Open URL: https://example.com/a b?c=\xC3\xA9");
}

TEST_F(ApplicationBindingsTest, ScreenAndDisplayReportTheScreenManagersSizeAndSleepTimeoutDrivesTheIdleTimer)
{
    ScreenManager& screen = ScreenManager::Instance();
    const int previousWidth = screen.GetWidth();
    const int previousHeight = screen.GetHeight();
    // The size is changed on the native manager only; the two calls must then report it, which
    // shows that they read it anew and keep no copy.
    screen.SetRenderingSize(1334, 750);
    EXPECT_EQ(s_ScreenWidth(), 1334);
    EXPECT_EQ(s_ScreenHeight(), 750);

    // -1 is a size no display would report, so finding it afterwards proves that the call did not
    // write.
    int32_t width = -1, height = -1;
    s_GetSystemExt(nullptr, &width, &height);
    // A valid address that belongs to no display: the call has to compare the handle with the
    // displays it knows and not just test it for null.
    int bogus = 0;
    s_GetSystemExt(&bogus, &width, &height);
    EXPECT_EQ(width, -1) << "nothing written for no display or a handle that is no display";
    EXPECT_EQ(height, -1);
    // The view is made by the display's first size query of a run: a run of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if the view was missing before the query and present after it.
    // In the threadsafe style the child starts the test again from its beginning, so the null and
    // bogus queries above run there too and must not make the view. _Exit does not flush the
    // standard streams, hence the fflush before it.
    EXPECT_EXIT(
        {
            const bool before = ZelkoIsDisplayViewCreated(ZelkoGetMainDisplay());
            int32_t size[2] = {};
            s_GetSystemExt(ZelkoGetMainDisplay(), &size[0], &size[1]);
            // Without the exit-time destructors: the engine's threads still run in the child, and
            // destroying the statics they lock is a race the thread sanitizer reports.
            fflush(nullptr);
            _Exit(!before && ZelkoIsDisplayViewCreated(ZelkoGetMainDisplay()) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The display's size is its view's (in pixels, without a device).
    const ShellView savedView = GetShellMainView();
    // 667 x 375 points at a scale of 2 make 1334 x 750 pixels, the numbers checked below.
    GetShellMainView().contentScaleFactor = 2.0f;
    GetShellMainView().width = 667.0f;
    GetShellMainView().height = 375.0f;
    // The display answers the surface it last built, which another test may have asked for.
    ZelkoRecreateMainDisplaySurface(RenderingSurfaceParams());
    s_GetSystemExt(ZelkoGetMainDisplay(), &width, &height);
    // The saved view is put back as soon as the size has been read, since it is shared by the
    // whole process.
    GetShellMainView() = savedView;
    EXPECT_EQ(width, 1334);
    EXPECT_EQ(height, 750);
    EXPECT_TRUE(ZelkoIsDisplayViewCreated(ZelkoGetMainDisplay()));

    // The starting values 5 and 6 show that this call does write its outputs, setting both to 0,
    // unlike the size query with an unknown handle.
    int32_t relativeX = 5, relativeY = 6;
    EXPECT_EQ(s_RelativeMouseAt(100, 200, &relativeX, &relativeY), 0);
    EXPECT_EQ(relativeX, 0);
    EXPECT_EQ(relativeY, 0);

    // Only -1 switches the idle timer off; another negative number, -2, counts as an ordinary
    // timeout. Having -1 first means that the next step must switch the timer on again, and the
    // loop ends with it enabled.
    for (int32_t timeout : {-1, 0, 30, -2})
    {
        s_SetSleepTimeout(timeout);
        EXPECT_EQ(ZelkoIsIdleTimerEnabled(), timeout != -1) << timeout;
    }
    screen.SetRenderingSize(previousWidth, previousHeight);
}

TEST_F(ApplicationBindingsTest, FormatSupportNeedsTheUsageBitAndForSamplingOrRenderingAFormatToUseItThrough)
{
    GraphicsCaps& caps = GraphicsCaps::Instance();
    // The whole record is copied, because the test sets bits for several formats; assigning the
    // copy back at the end undoes them together.
    const GraphicsCaps saved = caps;
    // A fresh record: only bits 1, 4 and 8, and each of those usages needs sampling or rendering.
    for (int32_t usage : {0, 1, 2, 3, 4, 5, 6, 8, 12, 13})
        EXPECT_FALSE(s_IsFormatSupported(8, usage)) << usage;

    // Usage n is the bit 1 << n, so usage 0 is 0x1, usage 3 is 0x8 and usage 13 is 0x2000. The
    // bits are added with |= so that those already present stay set.
    caps.formatUsage[8] |= 0x1 | 0x8 | 0x2000;  // sampling, render target, usage 13
    caps.formatUsage[97] |= 0x1 | 0x8;         // a compressed format: no render-texture format
    caps.formatUsage[144] |= 0x8;              // a render-only format: no texture format
    struct Case
    {
        int32_t format, usage;
        bool expected;
    };
    // A set bit is needed but is not always enough. Format 8 fails usage 2 because that bit is
    // clear, while format 97 has the bit of usage 3 and still fails, having no render-texture
    // format. Format 144 is the reverse: it can be rendered to, but usage 1 needs a texture
    // format. The last rows pass formats and usages that must be refused before they serve as an
    // index or a shift; shifting a 32-bit value by 32 or by -1 is undefined.
    const Case cases[] = {
        {8, 0, true}, {8, 1, true}, {8, 3, true}, {8, 4, true}, {8, 8, true}, {8, 13, true}, {8, 2, false},
        {8, 9, false}, {97, 0, true}, {97, 3, false}, {97, 4, false}, {144, 3, true}, {144, 1, false},
        {0, 1, false}, {147, 1, false}, {-1, 1, false}, {8, -1, false}, {8, 32, false}, {8, 1 << 30, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s_IsFormatSupported(c.format, c.usage), c.expected) << c.format << " usage " << c.usage;
    caps = saved;
}

TEST_F(ApplicationBindingsTest, KeyboardRecordOpensTheShellKeyboardAndReadsItsTextAndStatus)
{
    // The shell keyboard is one object for the whole process, so it is reset before the test and
    // again after it.
    ZelkoKeyboardReset();
    // In field order: type 4, autocorrection on, multiline off, secure given as 2, alert off and a
    // limit of 16 characters.
    const KeyboardArguments arguments = {4, 1, 0, 2, 0, 16};
    void* record = s_KeyboardCreate(&arguments, CreateScriptingString("hello"), CreateScriptingString("name"));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(ZelkoKeyboardIsShown());
    const KeyboardParams& params = ZelkoKeyboardGetParams();
    EXPECT_EQ(params.type, 4);
    EXPECT_TRUE(params.autocorrection);
    EXPECT_FALSE(params.multiline);
    EXPECT_TRUE(params.secure) << "any non-zero flag counts as true";
    EXPECT_FALSE(params.alert);
    EXPECT_EQ(params.characterLimit, 16);
    EXPECT_STREQ(params.placeholder.c_str(), "name");

    FakeManagedObject keyboard;
    // The record goes into the first field, the place where the text and status calls look for it.
    keyboard.firstField = record;
    EXPECT_EQ(ScriptingStringToUtf8(s_KeyboardText(keyboard.AsManaged())), "hello");
    EXPECT_EQ(s_KeyboardStatus(keyboard.AsManaged()), kKeyboardVisible);
    // The text is changed on the native side after creation, so the read below shows that the call
    // asks the keyboard and does not return the text it was opened with.
    ZelkoKeyboardSetText(core::string("typed \xE2\x9C\x93"));
    // Ending the input is what moves the status from visible to done; the text stays readable
    // afterwards.
    KeyboardDelegate::Instance().TextInputDone();
    EXPECT_EQ(ScriptingStringToUtf8(s_KeyboardText(keyboard.AsManaged())), "typed \xE2\x9C\x93");
    EXPECT_EQ(s_KeyboardStatus(keyboard.AsManaged()), kKeyboardDone);

    // A null managed text opens the keyboard empty.
    void* second = s_KeyboardCreate(&arguments, nullptr, nullptr);
    // Until the second keyboard was opened the text was the typed one, so an empty result shows
    // that null replaced it.
    EXPECT_EQ(ZelkoKeyboardGetText(), core::string());

    // Its first field is null, as in an object whose record is gone. The loop checks this and a
    // null object, and both must raise the same exception.
    FakeManagedObject released;
    for (ScriptingObjectPtr self : {released.AsManaged(), ScriptingObjectPtr(nullptr)})
    {
        EXPECT_EQ(RaisedBy([&] { s_KeyboardText(self); }), "ArgumentNullException: Value cannot be null. (_zelko_self)");
        EXPECT_EQ(RaisedBy([&] { s_KeyboardStatus(self); }), "ArgumentNullException: Value cannot be null. (_zelko_self)");
    }
    // The records belong to the caller: opening the second keyboard did not take over the first,
    // so each needs its own destroy call. Null is accepted and does nothing.
    s_KeyboardDestroy(record);
    s_KeyboardDestroy(second);
    s_KeyboardDestroy(nullptr);
    ZelkoKeyboardReset();
}

TEST_F(ApplicationBindingsTest, PropertyNameIdsAreTheCRC32OfTheUTF8NameAndZeroForNull)
{
    for (const char* name : {"_MainTex", "123456789", "", "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC"})
    {
        // 77 is there to be overwritten: a call that left the result alone would not match the
        // expected checksum.
        ZelkoEngine::PropertyName result = {77};
        s_PropertyNameFromString(CreateScriptingString(name), &result);
        // The checksum runs over the UTF-8 bytes and not over characters: "caf\xC3\xA9" has four
        // characters but hashes five bytes.
        const uint32_t expected = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(name), uInt(strlen(name))));
        EXPECT_EQ(uint32_t(result.id), expected) << name;
    }
    ZelkoEngine::PropertyName result = {77};
    s_PropertyNameFromString(CreateScriptingString("123456789"), &result);
    // 0xCBF43926 is the well-known CRC-32 check value for "123456789", so this line pins the
    // algorithm without relying on the zlib call above.
    EXPECT_EQ(uint32_t(result.id), 0xCBF43926u);
    // The result still holds the checksum from the call before, so the 0 must have been written
    // for the null name.
    s_PropertyNameFromString(nullptr, &result);
    EXPECT_EQ(result.id, 0);
}

TEST_F(ApplicationBindingsTest, FinalizerCallsFreeTheirNativeRecordsAndIgnoreNull)
{
    // The default allocator answers exactly for the blocks it handed out and has not taken back:
    // each record, and the texts it owns, is freed by its call (texts longer than a string's own
    // buffer have blocks of their own).
    const BaseAllocator& allocator = *GetMemoryManager().GetAllocator(kMemDefault);
    const core::string longText(std::string(64, 'x').c_str());

    RemoteSettingsStore* settings = ZELKO_NEW(RemoteSettingsStore, kMemDefault)(longText, nullptr, 1);
    // Only the address is kept. After the record is freed it is looked up in the allocator but
    // never read through.
    const void* key = settings->GetSectionKey().c_str();
    ASSERT_TRUE(allocator.Contains(settings));
    // Shows that the text has a block of its own; without this the check after the destroy call
    // could pass without proving that anything was freed.
    ASSERT_TRUE(allocator.Contains(key));
    s_DestroyRemoteConfig(settings);
    EXPECT_FALSE(allocator.Contains(settings));
    EXPECT_FALSE(allocator.Contains(key));
    s_DestroyRemoteConfig(nullptr);

    LocalNotificationHolder* local = ZELKO_NEW(LocalNotificationHolder, kMemDefault)();
    int platformObject = 0;
    // The holder points at a local variable, so the destroy call must free the holder alone and
    // not treat this pointer as a block of the allocator.
    local->notification = &platformObject;
    ASSERT_TRUE(allocator.Contains(local));
    s_DestroyLocalNotification(local);
    EXPECT_FALSE(allocator.Contains(local));
    s_DestroyLocalNotification(nullptr);

    RemoteNotification* remote = ZELKO_NEW(RemoteNotification, kMemDefault)(longText, longText);
    // Both texts are made from the same string but are followed separately, so a destroy call that
    // released just one of them would be noticed.
    const void* alert = remote->GetAlertBody().c_str();
    const void* payload = remote->GetPayload().c_str();
    ASSERT_TRUE(allocator.Contains(remote));
    ASSERT_TRUE(allocator.Contains(alert));
    ASSERT_TRUE(allocator.Contains(payload));
    s_DestroyRemoteNotification(remote);
    EXPECT_FALSE(allocator.Contains(remote));
    EXPECT_FALSE(allocator.Contains(alert));
    EXPECT_FALSE(allocator.Contains(payload));
    s_DestroyRemoteNotification(nullptr);
}
}
