// The text-rendering module: the interface from start to stop, the hooks it installs, the cache
// flushes, the character index at a width through the interface and the fallback font list.
#include <gtest/gtest.h>
#include <algorithm>
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Modules/TextRendering/Public/TextRenderingModule.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/UTF16String.h"

using namespace TextRendering;
using namespace TextRenderingTests;

namespace
{

// Each test begins with the module stopped and a static font ready. Teardown puts the module back
// as it was found, so a test may leave it running or stopped.
class TextRenderingModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A non-null interface is what marks the module as started, so it is read before the stop
        // clears it.
        m_WasStarted = GetTextRenderingInterface() != nullptr;
        if (m_WasStarted)
            StopTextRenderingModule();
        m_Font = MakeStaticFont();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early, so the module may still be running here.
        // Stopping it also flushes generators that name m_Font by ID, before the font goes.
        if (GetTextRenderingInterface() != nullptr)
            StopTextRenderingModule();
        if (m_WasStarted)
            StartTextRenderingModule();
        DestroyFont(m_Font);
    }
    bool m_WasStarted = false;
    Font* m_Font = nullptr;
};

TEST_F(TextRenderingModuleTest, TheInterfaceLivesFromStartToStopWithItsHooks)
{
    EXPECT_EQ(GetTextRenderingInterface(), nullptr);
    // Other classes keep device callbacks of their own in these lists.
    const uint32_t deviceCallbacks[2] = {GetGfxDeviceCallbackList(0).GetCount(), GetGfxDeviceCallbackList(1).GetCount()};
    StartTextRenderingModule();
    ITextRendering* text = GetTextRenderingInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(GetPlayerLoopSystemTable().frameHooks[13], &CollectUnusedTextMeshGenerators);
    EXPECT_EQ(GetGfxDeviceCallbackList(0).GetCount(), deviceCallbacks[0] + 1);
    EXPECT_EQ(GetGfxDeviceCallbackList(1).GetCount(), deviceCallbacks[1] + 1);
    // Counted after the first start, so the later comparison shows only what a second start adds.
    const uint32_t sceneCallbacks = GetGlobalCallbacks().afterSceneIntegrate.GetCount();

    UTF16String hello("Hello", kMemTempAlloc);
    // Size and style are 0 because a static font takes no overrides. Alignment 3 follows the
    // anchor: 0 % 3 gives 0, left.
    TextMeshGenerator* g = text->GetTextMeshGenerator(hello, m_Font, 0, 3, false, true, ColorRGBA32(255, 255, 255, 255), 0, 0, 5, 0, 16, 1, 1);
    ASSERT_NE(g, nullptr);
    // 'H' advances 6 and the rectangle starts at 0, so the cursor before 'e' is at x 6.
    EXPECT_EQ(text->GetCursorPosition(*g, Rectf{0, 0, 10, 10}, 1).x, 6);
    // Cursors are at x 0, 6, 12 and so on. Index 1 owns the span between the midpoints 3 and 9,
    // which holds 7.
    EXPECT_EQ(text->GetCursorIndex(*g, Rectf{0, 0, 10, 10}, Vector2f(7, 5)), 1);
    // This deletes g, so the pointer must not be used afterwards.
    text->FlushTextMeshGenerators();
    EXPECT_EQ(GetTextMeshGeneratorCount(), 0u);

    // A second start adds no second scene-load flush.
    StopTextRenderingModule();
    StartTextRenderingModule();
    EXPECT_EQ(GetGlobalCallbacks().afterSceneIntegrate.GetCount(), sceneCallbacks);

    text = GetTextRenderingInterface();
    // The result stays in the cache on purpose: without it the count of 0 after the stop would
    // prove nothing.
    text->GetTextMeshGenerator(hello, m_Font, 0, 0, false, false, ColorRGBA32(255, 255, 255, 255), 0, 0, 5, 0, 16, 1, 1);
    StopTextRenderingModule();
    EXPECT_EQ(GetTextRenderingInterface(), nullptr);
    EXPECT_EQ(GetTextMeshGeneratorCount(), 0u) << "stopping flushes the cache";
    EXPECT_EQ(GetGfxDeviceCallbackList(0).GetCount(), deviceCallbacks[0]);
    EXPECT_EQ(GetGfxDeviceCallbackList(1).GetCount(), deviceCallbacks[1]);
    EXPECT_EQ(GetPlayerLoopSystemTable().frameHooks[13], &CollectUnusedTextMeshGenerators) << "the frame hook stays";
}

TEST_F(TextRenderingModuleTest, CharacterIndexAtWidthThroughTheInterface)
{
    StartTextRenderingModule();
    ITextRendering* text = GetTextRenderingInterface();
    UTF16String abc("ABC", kMemTempAlloc);
    // The three advances end at 6, 12 and 18. A width of 17.9 therefore holds two whole
    // characters, an exact 18 holds three, and 1000 stops at the text's length.
    const std::pair<float, int> cases[] = {{0, 0}, {6, 1}, {17.9f, 2}, {18, 3}, {1000, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(text->GetCharacterIndexAtWidth(*m_Font, abc, 0, 0, c.first), c.second) << c.first;
}

TEST_F(TextRenderingModuleTest, TheFallbackListHasItsTwentyEightNames)
{
    const std::vector<core::string>& names = GetOSFallbackFonts();
    // An ASSERT, since the indexing below needs the entries to exist.
    ASSERT_EQ(names.size(), 28u);
    EXPECT_EQ(names.front(), core::string("Arial"));
    EXPECT_EQ(names[8], core::string("Nirmala UI"));
    EXPECT_EQ(names.back(), core::string("LastResort"));
    EXPECT_EQ(names[26], core::string(".LastResort"));
    EXPECT_EQ(std::count(names.begin(), names.end(), core::string("Helvetica Neue")), 2);
    // Compares addresses, not contents: both calls must return the same vector.
    EXPECT_EQ(&GetOSFallbackFonts(), &names) << "built once";
}
}
