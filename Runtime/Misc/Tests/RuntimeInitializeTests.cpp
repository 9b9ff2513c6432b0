/*
 * Takes the runtime through starts and clean-ups and checks what state each leaves behind. The
 * work is done in child processes, and a child reports through its exit code: the checks are
 * folded into one bool, which becomes 0 for success and 1 for failure.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include "PlatformDependent/dEviruVuzido/Keyboard.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/BootConfigData.h"

// Clean-up comes first with nothing started, then two starts, then two clean-ups. The first
// clean-up after the two starts must already leave the runtime uninitialized, so starts are not
// counted: one clean-up ends the run however often it was started.
TEST(RuntimeInitialize, RecordsMainThreadOnceAndCleanupPairsWithIt)
{
    // The clean-up shuts the memory manager down for good: a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RuntimeCleanup();
            bool ok = !IsRuntimeInitialized();
            RuntimeInitialize();
            ok = ok && IsRuntimeInitialized() && IsMainThread();
            RuntimeInitialize();
            ok = ok && IsRuntimeInitialized();
            RuntimeCleanup();
            ok = ok && !IsRuntimeInitialized();
            RuntimeCleanup();
            ok = ok && !IsRuntimeInitialized();
            exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The engine's singletons belong to one run: its clean-up takes them away, and the next run
// starts from their defaults.
TEST(RuntimeInitialize, ARunAfterACleanupStartsWithFreshSingletons)
{
    // In this style the test program is executed again for the child, so the child does not
    // inherit singletons that earlier tests have touched.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first run changes a value in each singleton, and the second looks for what is left. The
    // documents path is read under "/first" and again under "/second": a path cached across the
    // clean-up would still give "/first/zelko". What the second run needs from the first is kept
    // as a plain bool and a scene handle, taken before the clean-up.
    EXPECT_EXIT(
        {
            RuntimeInitialize();
            GetBootConfigData().Append("kept", "1");
            GetDirectorManager().SetPaused(true);
            RendererScene& scene = GetRendererScene();
            scene.AddNode(nullptr, 0);
            scene.SetPreventAddRemove(true);
            scene.RemoveRenderer(0);
            GraphicsCaps::Instance().formatUsage[8] = ~0u;
            ScreenManager::Instance().SetRenderingSize(10, 20);
            ZelkoKeyboardSetText(core::string("typed"));
            const int32_t firstScene = GetSceneManager().GetDontDestroyOnLoadScene().GetHandle();
            setenv("XDG_DATA_HOME", "/first", 1);
            const bool firstFolder = strcmp(ZelkoGetDocumentsPath(), "/first/zelko") == 0;
            RuntimeCleanup();

            RuntimeInitialize();
            setenv("XDG_DATA_HOME", "/second", 1);
            const bool fresh = firstFolder && !GetBootConfigData().HasKey("kept") && !GetDirectorManager().IsPaused() &&
                               GetRendererScene().GetNodeCount() == 0 && GetRendererScene().GetPendingRemovalCount() == 0 &&
                               !GetRendererScene().IsAddRemovePrevented() &&
                               GraphicsCaps::Instance().formatUsage[8] == GraphicsCaps::kDefaultFormatUsage &&
                               ScreenManager::Instance().GetWidth() == 0 && ZelkoKeyboardGetText().empty() &&
                               GetSceneManager().GetDontDestroyOnLoadScene().GetHandle() != firstScene &&
                               strcmp(ZelkoGetDocumentsPath(), "/second/zelko") == 0;
            RuntimeCleanup();
            exit(fresh ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
