/*
 * Checks the functions through which the shell and the player exchange settings, display data,
 * fonts, preferences, paths and requests. Much of the state behind them belongs to the whole
 * process, so several tests install what they need, such as a settings manager, a preferences
 * store or a view size, and take it out again at the end. The tests that start and stop the
 * runtime, change the environment or replace standard input do so in a death-test child, which
 * reports its result through the exit code and leaves the test program itself unchanged.
 */
#include <gtest/gtest.h>
#include "Platform/Shell/ShellTouches.h"
#include <sys/xattr.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Shell/PreferencesStore.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "PlatformDependent/dEviruVuzido/DebugAlert.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "PlatformDependent/dEviruVuzido/PlayerPrefs.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "PlatformDependent/dEviruVuzido/ZelkoShellRequests.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/Tests/Support/DeathTestChild.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

TEST(ShellEntryPoints, RenderingAPIsMapTheBuildSettingsRenderersInOrderAndNeverAnswerNothing)
{
    struct Case
    {
        std::vector<int32_t> renderers;
        int max;
        std::vector<int> apis;
    };
    // From the rows, renderer 16 answers 4, 11 answers 3 and 8 answers 2, while 5 is passed over:
    // {11, 5, 8, 16} becomes {3, 2, 4}. A list with no renderers still yields one entry, 2. The
    // maximum cuts off the end, so {16, 11, 8} with room for two gives {4, 3}.
    const Case cases[] = {
        {{16, 11}, 3, {4, 3}}, {{17}, 3, {2}}, {{8, 16}, 1, {2}}, {{}, 3, {2}}, {{11, 5, 8, 16}, 3, {3, 2, 4}}, {{16, 11, 8}, 2, {4, 3}},
    };
    ManagerScope<BuildSettings> build(kBuildSettingsSlot);
    for (const Case& c : cases)
    {
        build->m_GraphicsAPIs.clear();
        for (int32_t renderer : c.renderers)
            build->m_GraphicsAPIs.push_back(renderer);
        // One slot more than the largest maximum of 3, filled with -1, so that out[count] can be
        // read and shows a write past the end even when the answer is full.
        int out[4] = {-1, -1, -1, -1};
        const int count = ZelkoGetRenderingAPIs(c.max, out);
        EXPECT_EQ(std::vector<int>(out, out + count), c.apis) << c.renderers.size() << " renderers, max " << c.max;
        EXPECT_EQ(out[count], -1) << "nothing written past the answer";
    }
}

TEST(ShellEntryPoints, LanguageCodesMapToTheEngineLanguages)
{
    // For Chinese the script or region decides: Hant, HK and TW give 41, Hans gives 40, and the
    // bare code gives 6. Other regions may be ignored, and hr and sr share 31. An unknown code
    // such as xx, a single letter and null answer 42 instead of failing.
    const std::pair<const char*, int> cases[] = {{"zh-Hant-TW", 41}, {"zh-Hans-CN", 40}, {"zh-HK", 41}, {"zh-TW", 41}, {"zh", 6},
                                                 {"pt-BR", 28},     {"hr", 31},         {"sr", 31},    {"xx", 42},    {"en-US", 10},
                                                 {"iw", 17},        {"nb-NO", 26},      {"de", 15},    {"e", 42},     {"", 42}};
    for (const auto& c : cases)
        EXPECT_EQ(ZelkoLanguageIdFromCode(c.first), c.second) << c.first;
    EXPECT_EQ(ZelkoLanguageIdFromCode(nullptr), 42);
}

TEST(ShellEntryPoints, FileFlagsSetOrRemoveTheNoBackupMarkOnlyWhenTheyNameIt)
{
    TemporaryFolder folder("flags");
    const std::string path = folder.Write("save.dat", std::string("x"));
    char value[16] = {};
    // The no-backup mark is itself an extended attribute, so a harmless one is tried first. Where
    // the file system refuses it, the calls below would fail for a reason that has nothing to do
    // with the flags.
    if (setxattr(path.c_str(), "user.zelko.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    EXPECT_EQ(ZelkoSetNoBackupFlag(path.c_str(), 0), 0) << "a mark the file does not have cannot be removed";
    EXPECT_EQ(ZelkoSetFileFlags(path.c_str(), 1, 1), 1);
    // The mark is the word false stored without a terminating zero, hence a length of 5 and the
    // explicit length in the string comparison.
    ASSERT_EQ(getxattr(path.c_str(), "user.xdg.robots.backup", value, sizeof(value)), 5);
    EXPECT_EQ(std::string(value, 5), "false");
    // The second argument is the mask and the third holds the flags. The result tells success, not
    // change: mask 2 answers 1 although nothing happens, while removing a mark that is not there
    // answers 0.
    EXPECT_EQ(ZelkoSetFileFlags(path.c_str(), 2, 0), 1) << "a mask without the no-backup bits changes nothing";
    EXPECT_EQ(getxattr(path.c_str(), "user.xdg.robots.backup", value, sizeof(value)), 5);
    EXPECT_EQ(ZelkoSetFileFlags(path.c_str(), 1, 0), 1) << "bit 1 in the mask alone neither sets nor removes";
    EXPECT_EQ(getxattr(path.c_str(), "user.xdg.robots.backup", value, sizeof(value)), 5);
    EXPECT_EQ(ZelkoSetFileFlags(path.c_str(), 8, 0), 1) << "mask bit 8 with the flag clear removes the mark";
    EXPECT_LT(getxattr(path.c_str(), "user.xdg.robots.backup", value, sizeof(value)), 0);
    EXPECT_EQ(ZelkoSetFileFlags(path.c_str(), 8, 0), 0) << "and fails when there is none";
    EXPECT_EQ(ZelkoSetFileFlags(folder.PathOf("missing").c_str(), 8, 8), 0);
}

TEST(ShellEntryPoints, TheDisplayCacheKeepsEntriesOfListedHandlesAndHoldsEight)
{
    // The address of each int serves as a distinct handle. Of the nine listed first, all[8] finds
    // no room; all[9] is held back to play the new display later.
    int handles[10];
    void* all[10];
    for (int i = 0; i < 10; ++i)
        all[i] = &handles[i];
    ZelkoUpdateDisplayList(all, 9);
    EXPECT_EQ(ZelkoGetDisplayCacheCount(), 8u) << "the ninth display finds no room";
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(ZelkoGetDisplayInfo(i)->handle, all[i]);
    EXPECT_EQ(ZelkoGetDisplayInfo(8), nullptr);
    EXPECT_EQ(ZelkoGetDisplayInfo(-1), nullptr);

    // The same handles in another order keep their entries; a handle that left frees its entry,
    // which the next new handle takes.
    void* reordered[] = {all[7], all[6], all[5], all[4], all[3], all[2], all[0]};
    // An index belongs to the entry and not to the place in the list: all[7] comes first here and
    // still answers at index 7, while the missing all[1] leaves a gap at index 1.
    ZelkoUpdateDisplayList(reordered, 7);
    EXPECT_EQ(ZelkoGetDisplayInfo(0)->handle, all[0]);
    EXPECT_EQ(ZelkoGetDisplayInfo(1), nullptr);
    EXPECT_EQ(ZelkoGetDisplayInfo(7)->handle, all[7]);
    void* withNew[] = {all[0], all[9], all[2], all[3], all[4], all[5], all[6], all[7]};
    ZelkoUpdateDisplayList(withNew, 8);
    EXPECT_EQ(ZelkoGetDisplayInfo(1)->handle, all[9]);
    EXPECT_EQ(ZelkoGetDisplayCacheCount(), 8u);

    // The main display's entry fetches its rendering size (its view's, without a device) on first
    // query after an update. Without a device the display's surface record, once made, keeps its
    // size until it is rebuilt: a fresh manager makes it from the view below, whatever an earlier
    // test (or an earlier repetition of this one) left.
    DisplayManager::Destroy();
    const ShellView savedView = GetShellMainView();
    GetShellMainView().contentScaleFactor = 1.0f;
    GetShellMainView().width = 640.0f;
    GetShellMainView().height = 480.0f;
    void* main[] = {ZelkoGetMainDisplay()};
    ZelkoUpdateDisplayList(main, 1);
    ZelkoProcessShellEvents();
    EXPECT_EQ(ZelkoGetDisplayCacheCount(), 8u) << "freed entries stay in the count";
    const ZelkoDisplayInfo* info = ZelkoGetDisplayInfo(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->width, 640);
    EXPECT_EQ(info->height, 480);
    // The view is now 800 wide, but the old 640 is held in two places: the cache entry, which asks
    // again after ZelkoDisplayDisconnected, and the surface record behind it, which lasts until a
    // rebuild. That is why 800 appears after ZelkoRecreateMainDisplaySurface and not before.
    GetShellMainView().width = 800.0f;
    ZelkoGetDisplayInfo(0);
    EXPECT_EQ(ZelkoGetDisplayInfo(0)->width, 640) << "fetched once";
    ZelkoDisplayDisconnected(main[0]);
    EXPECT_EQ(ZelkoGetDisplayInfo(0)->width, 640) << "asked again, the surface answers its size until it is rebuilt";
    ZelkoRecreateMainDisplaySurface(RenderingSurfaceParams());
    EXPECT_EQ(ZelkoGetDisplayInfo(0)->width, 800) << "a rebuilt surface's size is asked again";
    // The main view is shared with later tests, so its saved copy goes back. Destroying the
    // manager also drops the surface record made from the 800 wide view.
    GetShellMainView() = savedView;
    DisplayManager::Destroy();
}

TEST(ShellEntryPoints, RequestFlagsActOnceAndGoWithTheRunsCleanUp)
{
    // In the threadsafe style the child starts the test program anew instead of carrying on from a
    // fork, so it inherits no runtime state from tests that ran before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Two pause requests are cleared by one ZelkoProcessShellEvents, so requests do not add up.
    // The resume request is left waiting on purpose and must be gone after RuntimeCleanup and a
    // new RuntimeInitialize. A failed expectation inside the child would not reach the parent, so
    // the steps are gathered in ok and passed on as exit code 0 or 1.
    EXPECT_EXIT(
        {
            RuntimeInitialize();
            ZelkoSetPausePending();
            ZelkoSetPausePending();
            bool ok = ZelkoIsPausePending();
            ZelkoProcessShellEvents();
            ok = ok && !ZelkoIsPausePending();
            ZelkoSetResumePending();
            ok = ok && ZelkoIsResumePending();
            RuntimeCleanup();
            RuntimeInitialize();
            ok = ok && !ZelkoIsResumePending();
            RuntimeCleanup();
            EndDeathTestChild(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ShellEntryPoints, OrientationsFollowThePlayerSettings)
{
    struct Case
    {
        int defaultOrientation;
        int requested;
        bool autorotation;
    };
    // The settings count orientations differently from the screen: defaults 0, 1, 2 and 3 request
    // 1, 2, 4 and 3, so the last two are crossed. Default 4 is the row for autorotation, which the
    // loop requests directly as 5.
    const Case cases[] = {{0, 1, false}, {1, 2, false}, {2, 4, false}, {3, 3, false}, {4, 5, true}};
    for (const Case& c : cases)
    {
        // A local object gives each row a fresh state and leaves the shared instance alone.
        ScreenManager screen;
        screen.InitOrientationsFromSettings(true, false, true, false);
        // Orientation n is bit n - 1 of the mask, so 1 and 4 make 1 + 8 = 9. The true arguments
        // are the first and the third, yet they enable 1 and 4, not 1 and 3.
        EXPECT_EQ(screen.GetEnabledOrientations(), 9u);
        EXPECT_TRUE(screen.IsOrientationEnabled(1));
        EXPECT_TRUE(screen.IsOrientationEnabled(4));
        EXPECT_FALSE(screen.IsOrientationEnabled(3));
        if (c.defaultOrientation == 4)
            screen.RequestOrientation(5);
        else
            screen.ApplyDefaultOrientation(c.defaultOrientation);
        EXPECT_TRUE(screen.HasOrientationRequest()) << c.defaultOrientation;
        EXPECT_EQ(screen.GetRequestedOrientation(), c.requested) << c.defaultOrientation;
        EXPECT_EQ(screen.IsAutorotationRequested(), c.autorotation) << c.defaultOrientation;
        screen.ClearOrientationRequest();
        EXPECT_EQ(screen.GetRequestedOrientation(), screen.GetScreenOrientation());
    }
    ScreenManager screen;
    // A default outside the table files no request, so the orientation is left as it is.
    screen.ApplyDefaultOrientation(7);
    EXPECT_FALSE(screen.HasOrientationRequest());
}

TEST(ShellEntryPoints, PlayerSettingQueriesReadTheLoadedSettings)
{
    // These two queries must come before the settings are put in their slot, since they pin the
    // answers given without them.
    EXPECT_EQ(ZelkoGetTargetFrameRate(), 30) << "no target frame rate is set";
    EXPECT_EQ(ZelkoGetAppInBackgroundBehavior(), 0) << "no player settings";
    ManagerScope<PlayerSettings> settings(kPlayerSettingsSlot);
    // Mode 5 is 1 + 4, two bits, and two edges answer: top and bottom. Left and right stay at 0.
    // The checks compare with 0 alone, so they do not fix which value an edge returns.
    settings->deferSystemGesturesMode = 5;
    settings->iosAppInBackgroundBehavior = 2;
    settings->accelerometerFrequency = 60;
    settings->hideHomeButton = true;
    settings->useOSAutorotation = true;
    EXPECT_NE(ZelkoDeferSystemGesturesTopEdge(), 0u);
    EXPECT_EQ(ZelkoDeferSystemGesturesLeftEdge(), 0u);
    EXPECT_NE(ZelkoDeferSystemGesturesBottomEdge(), 0u);
    EXPECT_EQ(ZelkoDeferSystemGesturesRightEdge(), 0u);
    EXPECT_EQ(ZelkoGetAppInBackgroundBehavior(), 2);
    EXPECT_EQ(ZelkoGetAccelerometerFrequency(), 60);
    EXPECT_EQ(ZelkoGetHideHomeButton(), 1);
    EXPECT_EQ(ZelkoGetUseOSAutorotation(), 1);
}

TEST(ShellEntryPoints, FallbackFontsPutTheLanguagesOwnFacesFirst)
{
    // English and null get the same first face, so a missing language is treated like one without
    // faces of its own in front.
    const std::pair<const char*, const char*> cases[] = {
        {"ko-KR", "Apple SD Gothic Neo"}, {"zh-Hans-CN", "Heiti TC"}, {"en", "Hiragino Kaku Gothic ProN"}, {nullptr, "Hiragino Kaku Gothic ProN"}};
    for (const auto& c : cases)
    {
        // Room for 18 names and the null that ends the list. The function is given no size, so a
        // caller's array must hold all 19 entries.
        const char* names[19];
        FallbackFontNamesForLanguage(c.first, names);
        EXPECT_STREQ(names[0], c.second) << (c.first ? c.first : "none");
        for (int i = 0; i < 18; ++i)
            EXPECT_NE(names[i], nullptr) << i;
        EXPECT_EQ(names[18], nullptr);
        EXPECT_STREQ(names[17], ".LastResort");
    }
    const char** list = ZelkoGetFallbackFontNames();
    EXPECT_EQ(ZelkoGetFallbackFontNames(), list) << "the same table on every call";
    EXPECT_EQ(list[18], nullptr);
}

TEST(ShellEntryPoints, SystemFontsAreFoundByFamilyAndAnotherFamilyIsNoMatch)
{
    // A family that is not found gives empty strings and cleared flags, never a substitute font,
    // so a caller can tell by the empty family name.
    const SystemFontInfo none = FindSystemFont(core::string("No Such Family Zelko"), false, false);
    EXPECT_TRUE(none.fontName.empty() && none.familyName.empty() && none.styleName.empty() && none.path.empty());
    EXPECT_FALSE(none.bold || none.italic);
    const SystemFontInfo bold = FindSystemFont(core::string("Liberation Sans"), true, false);
    if (bold.familyName.empty())
        GTEST_SKIP() << "the fonts package is not installed";
    EXPECT_EQ(bold.familyName, core::string("Liberation Sans"));
    EXPECT_TRUE(bold.bold);
    EXPECT_FALSE(bold.italic);
    EXPECT_FALSE(bold.path.empty());
    EXPECT_TRUE(FindSystemFont(core::string("Liberation Sans"), false, true).italic);
}

// The catalogue is loaded once and shared: lookups from several threads, started while it may
// still be loading, give the answers of the main thread's.
TEST(ShellEntryPoints, SystemFontLookupsFromSeveralThreadsShareOneCatalogue)
{
    // Loading is requested here and again in each worker, so repeated and overlapping calls have
    // to end in one usable catalogue.
    PrepareSystemFontLookup();
    // The vector has its full size before the threads start. Each thread writes its own element
    // and nothing moves the storage, so the results need no lock. Odd indices ask for bold, even
    // ones for regular.
    std::vector<SystemFontInfo> found(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&found, i] {
            PrepareSystemFontLookup();
            found[i] = FindSystemFont(core::string("Liberation Sans"), (i & 1) != 0, false);
        });
    // The results are read after the joins, which make the workers' writes visible to this thread.
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < found.size(); ++i)
    {
        const SystemFontInfo expected = FindSystemFont(core::string("Liberation Sans"), (i & 1) != 0, false);
        EXPECT_EQ(found[i].familyName, expected.familyName) << i;
        EXPECT_EQ(found[i].path, expected.path) << i;
        EXPECT_EQ(found[i].bold, expected.bold) << i;
    }
}

TEST(ShellEntryPoints, PreferencesKeepTheKeyAndKindRules)
{
    TemporaryFolder folder("prefs");
    PreferencesStore store(core::string(folder.PathOf("preferences.txt").c_str()));
    SetStandardPreferences(&store);
    // The key is rewritten on its way into the store, with the @ turned into an underscore, so
    // score@1 and score_1 name the same entry.
    EXPECT_TRUE(PlayerPrefsSetString(core::string("score@1"), core::string("10")));
    EXPECT_EQ(PlayerPrefsGetString(core::string("score_1"), core::string("none")), core::string("10"));
    EXPECT_EQ(PlayerPrefsGetInt(core::string("score_1"), -1), -1) << "a string is no integer";
    store.SetInteger(core::string("level"), 7);
    // The value is 4294967301, too large for 32 bits; its lower half is 5, and the getter answers
    // that instead of the default.
    store.SetInteger(core::string("big"), (int64_t(1) << 32) + 5);
    store.SetFloat(core::string("volume"), 0.5);
    EXPECT_EQ(PlayerPrefsGetInt(core::string("level"), -1), 7);
    EXPECT_EQ(PlayerPrefsGetInt(core::string("big"), -1), 5) << "cut to 32 bits";
    EXPECT_EQ(PlayerPrefsGetInt(core::string("volume"), -1), -1) << "a floating-point number is no integer";
    EXPECT_EQ(PlayerPrefsGetInt(core::string("absent"), 3), 3);
    EXPECT_EQ(PlayerPrefsGetString(core::string("level"), core::string("d")), core::string("d"));
    PlayerPrefsDeleteAllKeys();
    EXPECT_EQ(store.GetKeyCount(), 0u) << "every key goes, not only those set through the preferences";
    SetStandardPreferences(nullptr);

    PreferencesStore fileless{core::string()};
    SetStandardPreferences(&fileless);
    // Play goes on without a folder: the value is kept for the run (and that is said once).
    LogCapture said;
    EXPECT_TRUE(PlayerPrefsSetString(core::string("k"), core::string("v")));
    EXPECT_EQ(PlayerPrefsGetString(core::string("k"), core::string("none")), core::string("v"));
    EXPECT_EQ(said.Entries().size(), 1u);
    // Both stores are locals handed over by address, so the pointer is cleared before they go out
    // of scope.
    SetStandardPreferences(nullptr);
}

TEST(ShellEntryPoints, PathGettersNameTheApplicationsXdgFolders)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the first half the three XDG variables are set and each path is the folder with zelko
    // appended. In the second, two are unset and the cache one is relative, which does not count
    // as set, so all three paths fall back to folders under HOME. The runtime is stopped and
    // started in between, so that paths worked out for the first environment do not answer for the
    // second.
    EXPECT_EXIT(
        {
            setenv("XDG_DATA_HOME", "/data", 1);
            setenv("XDG_CONFIG_HOME", "/config", 1);
            setenv("XDG_CACHE_HOME", "/cache", 1);
            RuntimeInitialize();
            bool ok = strcmp(ZelkoGetDocumentsPath(), "/data/zelko") == 0 && strcmp(ZelkoGetLibraryPath(), "/config/zelko") == 0 &&
                      strcmp(ZelkoGetCachesPath(), "/cache/zelko") == 0 && GetDocumentsPath() == core::string("/data/zelko");
            RuntimeCleanup();
            unsetenv("XDG_DATA_HOME");
            unsetenv("XDG_CONFIG_HOME");
            setenv("XDG_CACHE_HOME", "relative", 1);
            setenv("HOME", "/home/player", 1);
            RuntimeInitialize();
            ok = ok && strcmp(ZelkoGetDocumentsPath(), "/home/player/.local/share/zelko") == 0 &&
                 strcmp(ZelkoGetLibraryPath(), "/home/player/.config/zelko") == 0 &&
                 strcmp(ZelkoGetCachesPath(), "/home/player/.cache/zelko") == 0 && GetCachesPath() == core::string("/home/player/.cache/zelko");
            RuntimeCleanup();
            EndDeathTestChild(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ShellEntryPoints, TheLastLocationAndHeadingAreStoredAsReported)
{
    ZelkoSetLastLocation(1.5e9, 52.5f, 13.4f, 34.0f, 5.0f, 3.0f);
    // Near 1.5e9 a float moves in steps of 128, so the added 1.0 survives only while the timestamp
    // stays a double; cut to a float, it would fail the check below.
    ZelkoSetLastHeading(90.0f, 92.5f, 0.1f, 0.2f, 0.3f, 1.5e9 + 1.0);
    EXPECT_EQ(ZelkoGetLastLocation().latitude, 52.5f);
    EXPECT_EQ(ZelkoGetLastLocation().verticalAccuracy, 3.0f);
    EXPECT_EQ(ZelkoGetLastLocation().timestamp, 1.5e9);
    EXPECT_EQ(ZelkoGetLastHeading().trueHeading, 92.5f);
    EXPECT_EQ(ZelkoGetLastHeading().timestamp, 1.5e9 + 1.0);
    EXPECT_EQ(ZelkoGetProvisioningProfile(), nullptr);
    EXPECT_EQ(ZelkoReturnOne(), 1);
    // Both start at 5 so that the zeros prove the function writes them even though it returns
    // null.
    float x = 5.0f, y = 5.0f;
    EXPECT_EQ(ZelkoDisplayRelativeMouseAt(10.0f, 20.0f, &x, &y), nullptr);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

namespace
{
// The alert runs in a newly started child, so the count begins at 0 there, whatever the parent has
// done.
int s_AlertCallbacks = 0;
void CountAlertCallback()
{
    ++s_AlertCallbacks;
}
}

TEST(ShellEntryPoints, TheDebugAlertWaitsForItsAnswerAndKeepsCallingBack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Standard input is replaced by the read end of a pipe that already holds a newline, so no
    // person has to answer. Exactly one callback shows that it runs before the answer is noticed.
    // Exit code 2 means the pipe could not be prepared, which keeps that case apart from a wrong
    // count, reported as 1.
    EXPECT_EXIT(
        {
            // The answer is already waiting: the first step sees it, after one callback.
            int answer[2];
            if (pipe(answer) != 0 || write(answer[1], "\n", 1) != 1)
                EndDeathTestChild(2);
            dup2(answer[0], 0);
            ShowDebugAlert("You can attach a native debugger now if you want", &CountAlertCallback);
            EndDeathTestChild(s_AlertCallbacks == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
