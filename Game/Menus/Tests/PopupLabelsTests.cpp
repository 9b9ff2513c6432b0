// What shows a profile entry in a level: the launcher's labels, whose hint popups take the
// entry's style and text, and the popup screen's message made from its template and the entry.
#include "Game/Gameplay/Balls/LaunchingSlotSpawner.h"
#include "Game/Gameplay/Balls/RandomActivator.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Gameplay/Themes/ThemeCatalog.h"
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Gameplay/Themes/WorldThemeItem.h"
#include "Game/Gameplay/Themes/WorldThemeItemList.h"
#include "Game/Gameplay/Themes/WorldThemeTable.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/LevelHud/PopupScreen.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Runtime/Export/Tests/RaisedException.h"

using namespace ScreenTestSupport;

namespace
{
// Both tests build a ProfileRecord with Entry() and hand it to a ShowEntry(), one on the launcher
// and one on the popup screen. The theme catalogue is added in SetUp because the launcher's labels
// look up their frame there by the entry's style.
class PopupLabelsTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        AddThemesAndHintScreen();
        // The components just added get their Start in these frames, before a test uses them.
        Frame(2);
    }

    // The two receivers read different texts: the launcher's labels show text2, while the popup
    // screen puts text1 in its template. Value1 is the theme id and Value2 selects the prop.
    ProfileRecord* Entry(const char* text1, const char* text2, int32_t style, int32_t prop)
    {
        auto* entry = static_cast<ProfileRecord*>(AllocateManagedObject(&ProfileRecord::s_ManagedClass));
        entry->Text1 = Text(text1);
        entry->Text2 = Text(text2);
        entry->Value1 = style;
        entry->Value2 = prop;
        return entry;
    }

    // Searches by Id, since an id is not a position in the list; gives null when no entry has it.
    ZelkoEngine::Texture* FrameOfTheme(int32_t id)
    {
        for (int32_t i = 0; i < m_ThemeEntries->m_Size; ++i)
            if (ManagedListGet(m_ThemeEntries, i)->Id == id)
                return ManagedListGet(m_ThemeEntries, i)->Texture2;
        return nullptr;
    }
};

TEST_F(PopupLabelsTest, EachLabelOfTheLauncherShowsTheEntrysTextInTheEntrysStyle)
{
    RandomActivator* activator = Make("Activator")->AddComponent<RandomActivator>();
    // The two prefabs differ in name, so the clone's name tells which one was picked.
    activator->propPrefabA = Make("FigureA");
    activator->propPrefabB = Make("FigureB");
    LaunchingSlotSpawner* launcher = Make("Launcher")->AddComponent<LaunchingSlotSpawner>();
    launcher->anchor = Make("Anchor");
    launcher->activator = activator;
    auto* labels = static_cast<ManagedArrayOf<ZelkoEngine::GameObject*>*>(NewManagedArray(&ZelkoEngine::GameObject::s_ManagedClass, 2));
    for (int32_t i = 0; i < 2; ++i)
    {
        ZelkoEngine::GameObject* label = Make(i == 0 ? "NameLabel" : "ShadowLabel");
        label->SetActive(false); // a prefab: only its clones play
        HintPopup* popup = label->AddComponent<HintPopup>();
        popup->textKey = Text("HintTwo");
        popup->useThemeEntry = true;
        labels->At<ZelkoEngine::GameObject*>(i) = label;
    }
    launcher->labelPrefabs = labels;

    // Style 8 has to arrive as themeEntryId and "Tina" as the single replacement; "unused" must
    // show up nowhere in the labels.
    ZelkoEngine::GameObject* prop = launcher->ShowEntry(Entry("unused", "Tina", 8, 1));
    EXPECT_EQ(Utf8(prop->get_name()), "FigureB(Clone)") << "a Value2 other than 0 picks prop B";
    ZelkoEngine::Transform* anchor = launcher->anchor->get_transform();
    // Stops the test here on a wrong count, because the code below fetches children 1 and 2
    // directly. Child 0 is the prop.
    ASSERT_EQ(anchor->get_childCount(), 3) << "the prop and one clone of each label";
    for (int32_t i = 1; i < 3; ++i)
    {
        HintPopup* popup = anchor->GetChild(i)->get_gameObject()->GetComponent<HintPopup>();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->themeEntryId, 8);
        EXPECT_EQ(popup->frameTexture, FrameOfTheme(8)) << "the entry's style picks the frame";
        ASSERT_NE(popup->replacementList, nullptr);
        ASSERT_EQ(popup->replacementList->m_Size, 1);
        EXPECT_EQ(Utf8(ManagedListGet(popup->replacementList, 0)), "Tina");
    }
    HintPopup* first = anchor->GetChild(1)->get_gameObject()->GetComponent<HintPopup>();
    HintPopup* second = anchor->GetChild(2)->get_gameObject()->GetComponent<HintPopup>();
    EXPECT_NE(first->replacementList, second->replacementList) << "every label a list of its own";

    // The first label keeps its popup and the second has none, so the failure arises at the
    // second.
    launcher->labelPrefabs->At<ZelkoEngine::GameObject*>(1) = Make("Plain");
    // rfind with position 0 can match at index 0 and nowhere else, so the result 0 means that the
    // text starts with the exception's name.
    EXPECT_EQ(RaisedBy([&] { launcher->ShowEntry(Entry("", "Ole", 5, 0)); }).rfind("NullReferenceException", 0), 0u)
        << "a label without its hint popup";
}

TEST_F(PopupLabelsTest, ThePopupScreenKeepsTheModeAndTheEntryAndFillsItsTemplate)
{
    PopupScreen* screen = Make(GameNames::PopupScreenObjectName)->AddComponent<PopupScreen>();
    struct Case
    {
        const char* templateText;
        const char* entryText;
        const char* message;
    };
    // "$1" would be a group reference in a regex replacement, so it shows that the entry's text is
    // inserted as it stands. A template without the token comes out unchanged.
    const Case cases[] = {
        {"Found: {#}!", "Gold Cup", "Found: Gold Cup!"},
        {"{#} and {#}", "$1", "$1 and $1"}, // taken literally, every occurrence
        {"No token here", "Cup", "No token here"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.templateText);
        screen->templateText = Text(c.templateText);
        ProfileRecord* entry = Entry(c.entryText, "", 0, 0);
        screen->ShowEntry(1, entry);
        EXPECT_EQ(Utf8(screen->GetMessage()), c.message);
        EXPECT_EQ(screen->GetMode(), 1);
        EXPECT_EQ(screen->entry, entry);
    }
    // Mode 0 differs from the 1 left by the loop, so the check after it would notice a mode stored
    // before the null entry was read.
    EXPECT_EQ(RaisedBy([&] { screen->ShowEntry(0, nullptr); }).rfind("NullReferenceException", 0), 0u);
    EXPECT_EQ(screen->GetMode(), 1) << "a refused entry changes nothing";
}
}
