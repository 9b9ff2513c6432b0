// What the screens share: the layout step of inline sets and of layout-set components, the
// navigations' refused reset and their end on disposing; and the camera height sliders.
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Menus/CameraSliders/CameraHeightSlider.h"
#include "Game/Menus/CameraSliders/CameraSliderBase.h"
#include "Game/Menus/CameraSliders/FollowCameraHeightSlider.h"
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/HintNotice.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/OptionFlagsRecord.h"
#include "Game/Services/ProfileListRecord.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include <functional>

using namespace ScreenTestSupport;
using ZelkoEngine::GUI;

namespace ScreenNavigationTests
{
// Runs the test's body in its GUI pass (the layout step makes a skin current, which only a GUI
// pass may).
struct InGuiPass : ZelkoEngine::MonoBehaviour
{
    // Static, so the fixture sets it without holding the component, and each live InGuiPass would
    // run the same body.
    static std::function<void()> s_Body;
    void OnGUI()
    {
        // OnGUI also comes in passes that no test body was set for, and calling an empty
        // std::function throws.
        if (s_Body)
            s_Body();
    }
    ZELKO_MANAGED_CLASS();
};
std::function<void()> InGuiPass::s_Body;
}

using ScreenNavigationTests::InGuiPass;

ZELKO_BEGIN_MANAGED_CLASS(InGuiPass, "Assembly-CSharp.dll", "ScreenNavigationTests", "InGuiPass", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
class ScreenLayoutTest : public ScreenTest
{
protected:
    // Each set gets a skin of its own, so comparing GUI::get_skin() with set->skin tells which set
    // was applied.
    ScreenLayoutSet* AddSet(ZelkoEngine::GameObject* holder, int32_t deviceClass)
    {
        ScreenLayoutSet* set = holder->AddComponent<ScreenLayoutSet>();
        set->deviceClass = deviceClass;
        set->skin = NewSkin(2);
        set->descriptors = NewLayout(1);
        return set;
    }

    // Only the width picks the device class: 800 gives class 0, the fixture's 1024 gives class 1
    // and 2000 gives class 3.
    static void SetWidth(int width) { ScreenManager::Instance().SetRenderingSize(width, 768); }

    void TearDown() override
    {
        // Bodies capture the test's locals by reference, so none may remain when the base class
        // tears the scene down.
        InGuiPass::s_Body = nullptr;
        ScreenTest::TearDown();
    }

    // The body once inside a repaint.
    void InPass(std::function<void()> body)
    {
        // Made on the first call and kept for the rest of the test: a second component would run
        // the shared body twice in one repaint.
        if (m_Pass == nullptr)
        {
            m_Pass = Make("Pass")->AddComponent<InGuiPass>();
            Frame(1);
        }
        // Set only after the frame above and cleared right after the repaint, so the body runs in
        // this repaint and not in a later Frame or Repaint of the test.
        InGuiPass::s_Body = std::move(body);
        Repaint();
        InGuiPass::s_Body = nullptr;
    }

    InGuiPass* m_Pass = nullptr;
};

TEST_F(ScreenLayoutTest, LayoutSetsAreFiledByClassTheLaterOfAClassWinsAndAClassWithoutASetKeepsTheCurrentOne)
{
    ZelkoEngine::GameObject* holder = Make("Screen");
    // The order of adding matters: the two sets of class 1 compete for one place, and the one
    // added last must hold it.
    ScreenLayoutSet* zero = AddSet(holder, 0);
    AddSet(holder, 1);
    ScreenLayoutSet* later = AddSet(holder, 1);
    AddSet(holder, 7);
    AddSet(holder, -1);
    ScreenLayoutSets* sets = ScreenLayoutSets::Collect(holder->get_transform(), &ScreenLayoutSet::s_ManagedClass);
    EXPECT_EQ(sets->set0, zero);
    EXPECT_EQ(sets->set1, later);
    EXPECT_EQ(sets->set2, nullptr) << "classes 7 and -1 are skipped";
    EXPECT_EQ(sets->set3, nullptr);
    InPass([&] {
        EXPECT_EQ(sets->Apply(), later) << "1024 pixels: class 1";
        EXPECT_EQ(GUI::get_skin(), later->skin);
    });
    // Builds on the pass before: the set of class 1 is current by now, and as set3 is null, Apply
    // has to return that one again instead of null.
    SetWidth(2000);
    InPass([&] {
        EXPECT_EQ(sets->Apply(), later) << "class 3 has no set: the current one stays";
        EXPECT_EQ(GUI::get_skin(), later->skin);
    });
    // Class 0 has a set, so the current one is replaced. Keeping the old set is only for classes
    // without one.
    SetWidth(800);
    InPass([&] { EXPECT_EQ(sets->Apply(), zero); });
}

TEST_F(ScreenLayoutTest, TheInlineStepCopiesTheClasssDescriptorsAndSharesTheLastSetOnlyWhenAsked)
{
    // Three sets for four device classes, so class 3 has no index of its own; the flag passed to
    // Apply decides what happens then.
    ZelkoEngine::GUISkin* const skins[3] = {NewSkin(1), NewSkin(1), NewSkin(1)};
    ScreenSlots::Layout* const layouts[3] = {NewLayout(2), NewLayout(2), NewLayout(2)};
    // Each slot gets its own descriptor object. All have equal numbers, so the pointer comparisons
    // below can only match the set that a descriptor was copied from.
    for (ScreenSlots::Layout* layout : layouts)
        for (int32_t slot = 0; slot < 2; ++slot)
            layout->At<GuiRectSpec*>(slot) = At(0, 0, 1, 1);
    // Carried through all the calls below: Apply fills it in when it is null, and later calls
    // change its slots or leave them as they are.
    ScreenSlots::Layout* inUse = nullptr;
    InPass([&] { EXPECT_TRUE(ScreenSlots::Apply(skins, layouts, 3, true, inUse, 2)); });
    ASSERT_NE(inUse, nullptr) << "made on first use";
    EXPECT_EQ(inUse->At<GuiRectSpec*>(1), layouts[1]->At<GuiRectSpec*>(1)) << "the very descriptors of the class's set";
    SetWidth(2000);
    InPass([&] {
        EXPECT_TRUE(ScreenSlots::Apply(skins, layouts, 3, true, inUse, 2));
        EXPECT_EQ(GUI::get_skin(), skins[2]);
    });
    // Class 3 would be index 3, past the end of the three sets, so with sharing it falls back to
    // index 2, the last one.
    EXPECT_EQ(inUse->At<GuiRectSpec*>(0), layouts[2]->At<GuiRectSpec*>(0)) << "class 3 shares the third set";
    InPass([&] { EXPECT_FALSE(ScreenSlots::Apply(skins, layouts, 3, false, inUse, 2)) << "class 3 without sharing has no set"; });
    SetWidth(800);
    // Only the layout of class 0 is missing, its skin is there: a null layout alone is enough for
    // Apply to return false.
    ScreenSlots::Layout* const missing[3] = {nullptr, layouts[1], layouts[2]};
    InPass([&] { EXPECT_FALSE(ScreenSlots::Apply(skins, missing, 3, false, inUse, 2)) << "no set for class 0"; });
    // Both refused calls left the slots alone: they still hold what the shared pass at 2000 pixels
    // copied.
    EXPECT_EQ(inUse->At<GuiRectSpec*>(0), layouts[2]->At<GuiRectSpec*>(0)) << "the previous set stays";
}

TEST_F(ScreenLayoutTest, ANavigationRefusesAResetAndEndsWhenDisposed)
{
    auto* formA = static_cast<ButtonLoadCoroutine*>(AllocateManagedObject(&ButtonLoadCoroutine::s_ManagedClass));
    auto* formB = static_cast<PlainLoadCoroutine*>(AllocateManagedObject(&PlainLoadCoroutine::s_ManagedClass));
    // rfind with position 0 matches only at the very start, so the raised text must begin with the
    // exception's name; anything else gives npos.
    EXPECT_EQ(RaisedBy([&] { formA->Reset(); }).rfind("NotSupportedException", 0), 0u);
    EXPECT_EQ(RaisedBy([&] { formB->Reset(); }).rfind("NotSupportedException", 0), 0u);
    formA->Dispose();
    formB->Dispose();
    EXPECT_FALSE(formA->MoveNext()) << "nothing runs once disposed";
    EXPECT_FALSE(formB->MoveNext());
    // The two forms record their end differently: the first raises a flag, the second sets its
    // state to -1.
    EXPECT_TRUE(formA->disposing);
    EXPECT_EQ(formB->state, -1);
}

class CameraSliderTest : public ScreenTest
{
protected:
    // All four device classes share one skin and one layout, so the slider can be drawn at any
    // screen width. The skin needs four custom styles because the signs are drawn with the one at
    // index 3.
    template<class Slider> Slider* MakeSlider()
    {
        Slider* slider = Make(GameNames::CameraHelperObjectName)->AddComponent<Slider>();
        m_Skin = NewSkin(4);
        MarkedStyle(m_Skin->get_box());
        slider->skin0 = slider->skin1 = slider->skin2 = slider->skin3 = m_Skin;
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(CameraSliderBase::kSlotCount);
        // The other three rects are offsets inside this group and fill its height of 500: upper
        // label 0 to 40, slider 50 to 450, lower label 460 to 500.
        layout->At<GuiRectSpec*>(CameraSliderBase::kScreen) = At(900, 100, 100, 500);
        layout->At<GuiRectSpec*>(CameraSliderBase::kUpperLabel) = At(0, 0, 100, 40);
        layout->At<GuiRectSpec*>(CameraSliderBase::kLowerLabel) = At(0, 460, 100, 40);
        layout->At<GuiRectSpec*>(CameraSliderBase::kSlider) = At(40, 50, 20, 400);
        slider->layout0 = slider->layout1 = slider->layout2 = slider->layout3 = layout;
        return slider;
    }

    // The slider draws its box once for each drawn group, so 1 means shown and 0 means hidden or
    // paused. Needs MakeSlider first, which sets m_Skin.
    size_t Boxes(const std::vector<Drawn>& drawn) { return RectsOfStyle(drawn, NativeStyle(m_Skin->get_box())).size(); }

    ZelkoEngine::GUISkin* m_Skin = nullptr;
};

TEST_F(CameraSliderTest, TheSavedHeightIsCutToTheClassScaleOnTheFirstDrawnPassAndTheRangeStartsAtMinus8)
{
    // Stored before the slider is made, which takes it over as its starting value.
    m_Progress->GetSettings()->TextSize = 30.0f; // saved on a wider screen
    CameraHeightSlider* slider = MakeSlider<CameraHeightSlider>();
    Frame(2);
    // Still above the bottom value of 17: starting up does not cut the value, and neither does the
    // hidden repaint below.
    EXPECT_FLOAT_EQ(slider->GetValue(), 30.0f);
    // The smaller number is at the top end, so the value falls as the thumb moves up.
    EXPECT_FLOAT_EQ(slider->topValue, -8.0f);
    EXPECT_FLOAT_EQ(slider->bottomValue, 17.0f) << "the scale of device class 1";
    EXPECT_TRUE(Repaint().empty()) << "hidden until the camera rig shows it";
    EXPECT_FLOAT_EQ(slider->GetValue(), 30.0f);
    slider->SetShown(true);
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(Boxes(drawn), 1u);
    EXPECT_EQ(TextsOfStyle(drawn, CustomStyle(m_Skin, 3)), (std::vector<std::string>{"+", "-"}));
    // The first shown repaint cut 30 to the bottom value 17.
    EXPECT_FLOAT_EQ(slider->GetValue(), 17.0f);

    // The width changes before the second slider is made, so its range comes from class 0.
    ScreenManager::Instance().SetRenderingSize(800, 600);
    CameraHeightSlider* small = Make("Other")->AddComponent<CameraHeightSlider>();
    Frame(1);
    EXPECT_FLOAT_EQ(small->bottomValue, 16.0f) << "class 0 runs from -8 to 16";
    EXPECT_FLOAT_EQ(small->topValue, -8.0f);
}

// The slider opens mid-level, and a glyph a dynamic font first rasterizes then stalls that frame on
// the device: hidden, the slider draws nothing but leaves its signs in its skin's font.
TEST_F(CameraSliderTest, WhileHiddenTheSliderLeavesItsSignsInItsSkinsFont)
{
    CameraHeightSlider* slider = MakeSlider<CameraHeightSlider>();
    Texture2D* atlas = nullptr;
    TextRendering::Font* font = TextRenderingTests::MakeDynamicFont(atlas);
    // NewSkin gave the skin the drawing scope's font, so this has to follow MakeSlider to replace
    // it.
    m_Skin->set_font(reinterpret_cast<ZelkoEngine::Font*>(GetOrCreateScriptingWrapper(static_cast<::Object*>(font))));
    Custom(m_Skin, 3)->set_fontSize(33);
    Frame(2);
    EXPECT_TRUE(Repaint().empty());
    // Looked up before the slider is ever shown, at the size 33 set above, so the glyphs can only
    // come from the hidden passes.
    for (const char* sign : {GameNames::CameraSliderUpperText, GameNames::CameraSliderLowerText})
        EXPECT_NE(font->GetCore().FindGlyph(uint32_t(sign[0]), 33, 0, 1.0f), nullptr) << sign;
    slider->SetShown(true);
    EXPECT_EQ(TextsOfStyle(Repaint(), CustomStyle(m_Skin, 3)), (std::vector<std::string>{"+", "-"}));
    TextRendering::RefreshTextAfterFontRebuild();
    // The font is not in m_Assets, so TearDown does not destroy it. The test does so itself, after
    // the last repaint that draws with it.
    TextRenderingTests::DestroyFont(font);
}

TEST_F(CameraSliderTest, WhileTheMatchIsPausedTheGroupIsEmptyAndTheValueStays)
{
    CameraHeightSlider* slider = MakeSlider<CameraHeightSlider>();
    Frame(2);
    MatchController* match = Make("PausedMatch")->AddComponent<MatchController>();
    match->runState = 1;
    slider->match = match;
    // Within the range of -8 to 17, so a cut to the scale could not change it either.
    slider->value = 5.0f;
    slider->SetShown(true);
    EXPECT_TRUE(Repaint().empty());
    EXPECT_FLOAT_EQ(slider->GetValue(), 5.0f);
    // Resuming is enough to bring the group back, as the slider stayed shown during the pause.
    match->runState = 0;
    EXPECT_EQ(Boxes(Repaint()), 1u);
}

TEST_F(CameraSliderTest, TheFollowSliderStartsAtTheClassScaleAndIsAlwaysDrawnWithoutClamping)
{
    FollowCameraHeightSlider* slider = MakeSlider<FollowCameraHeightSlider>();
    Frame(2);
    // 17 is the scale of class 1, the bottom value of the other slider, which starts from the
    // saved setting instead.
    EXPECT_FLOAT_EQ(slider->GetValue(), 17.0f);
    EXPECT_EQ(Boxes(Repaint()), 1u);
    // Far above the scale of 17: a slider that cuts its value, as CameraHeightSlider does, would
    // be back at 17 after one repaint.
    slider->value = 40.0f;
    Repaint();
    EXPECT_GT(slider->GetValue(), 17.0f) << "no cut before the slider";
}
}
