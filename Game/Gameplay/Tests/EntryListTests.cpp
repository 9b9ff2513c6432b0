// The slot pool and the entry displays: slots handed out without repetition until given back,
// each entry's prop and label in a free slot with the label's three texts, a removed display
// freeing its slot while the later ones keep theirs, pending entries adopted (rebuilding only the
// displays whose prop or kind changed), removal by name and the save of a changed list.
#include <cmath>
#include <set>
#include <string>
#include <vector>
#include "Game/Gameplay/EntryList/EntryLabel.h"
#include "Game/Gameplay/EntryList/NamedEntryList.h"
#include "Game/Gameplay/EntryList/SlotContent.h"
#include "Game/Gameplay/EntryList/SlotContentList.h"
#include "Game/Gameplay/EntryList/SlotSpawnerCleaner.h"
#include "Game/Gameplay/Balls/SlotPool.h"
#include "Game/Gameplay/Balls/EntryFigure.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Services/StringList.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Runtime/Export/Tests/RaisedException.h"

using namespace ServicesTestSupport;
using ZGameObject = ZelkoEngine::GameObject;

namespace
{
// The fixture joins a pool of three slots, a list of entries and the cleaner that shows them.
// Entries go straight into the list, the cleaner's ShowAll or Update turns them into SlotContent
// records holding a slot number, a prop clone and a label clone, and the tests read those records
// back. Slots are drawn at random, so the tests compare sets, names and remembered slot numbers
// instead of expecting a certain slot.
class EntryListTest : public ServicesTest
{
protected:
    // The slot objects get their names, parents and positions before the SlotPool is added, so
    // they are in place whenever the component first reads its children. The list and the cleaner
    // point at each other, so the links between them are set once both exist.
    void SetUp() override
    {
        ServicesTest::SetUp();
        Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        m_Progress = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
        // What a label's hint popup sets itself up with when the display styles it.
        Make(GameNames::TextsObjectName)->AddComponent<LocalizedTexts>();
        Make(GameNames::ThemeObjectName)->AddComponent<ThemeAssets>();
        Make(GameNames::MenuStateObjectName)->AddComponent<MenuState>();
        ZGameObject* sound = Make(GameNames::SoundObjectName);
        sound->AddComponent<ZelkoEngine::AudioSource>();
        sound->AddComponent<SoundEffects>();
        ZGameObject* pool = Make(GameNames::SlotPoolObjectName);
        // Named out of order: slot n is the child named n.
        for (int n : {2, 0, 1})
        {
            ZGameObject* slot = Make(std::to_string(n).c_str());
            slot->get_transform()->SetParent(pool->get_transform());
            // Slot n stands at x = 10 * n, so slot 2 is at x = 20 and a clone's position tells
            // which slot it was put in.
            slot->get_transform()->set_position({float(10 * n), 0, 5});
        }
        m_Pool = pool->AddComponent<SlotPool>();
        m_Session = Make(GameNames::SessionStateObjectName)->AddComponent<SessionState>();

        m_List = Make(GameNames::EntryListObjectName)->AddComponent<NamedEntryList>();
        m_List->progress = m_Progress;
        m_List->entries = ProfileRecordList::New();
        // The empty entries list and this flag are given by hand, so each test starts from what it
        // puts in itself.
        m_List->initialised = true;
        m_Cleaner = Make(GameNames::SlotCleanerObjectName)->AddComponent<SlotSpawnerCleaner>();
        // The prefabs are ordinary scene objects, and what the cleaner makes from them carries
        // "(Clone)" after the name.
        m_Cleaner->propPrefabA = Prop("PropA");
        m_Cleaner->propPrefabB = Prop("PropB");
        ZGameObject* label = Make("Label");
        label->AddComponent<HintPopup>()->styleKind = 2; // a style of its own: no theme to look up
        label->AddComponent<EntryLabel>();
        m_Cleaner->labelPrefab = label;
        m_Cleaner->entryList = m_List;
        m_Cleaner->slotPool = m_Pool;
        m_Cleaner->sessionState = m_Session;
        m_Cleaner->contents = SlotContentList::New();
        m_List->cleaner = m_Cleaner;
    }

    // The clones are made by the cleaner, not by Make, so they are destroyed here by way of its
    // contents. This comes before the base TearDown, while the cleaner can still be read. Displays
    // that a test removed or had rebuilt are no longer in contents and come from m_Replaced.
    void TearDown() override
    {
        for (int32_t i = 0; m_Cleaner->contents != nullptr && i < m_Cleaner->contents->m_Size; ++i)
        {
            Destroy(Content(i)->prop);
            Destroy(Content(i)->label);
        }
        for (ZGameObject* gone : m_Replaced)
            Destroy(gone);
        ServicesTest::TearDown();
    }

    // The figure sits on a child object, so it has to be looked up with GetComponentInChildren
    // from the prop's root.
    ZGameObject* Prop(const char* name)
    {
        ZGameObject* prop = Make(name);
        ZGameObject* figure = Make("Figure");
        figure->get_transform()->SetParent(prop->get_transform());
        figure->AddComponent<EntryFigure>();
        return prop;
    }

    // The name in Text1 is what the list looks entries up by, and Text2 is the label's first text.
    // Value1 gives both the figure's kind and the label's style, Value2 picks the prop (0 for A),
    // and Value3 and Value4 supply the numbers in the label's second and third texts.
    static ProfileRecord* Entry(const char* name, const char* text, int kind, int prop, int a, int b)
    {
        auto* entry = static_cast<ProfileRecord*>(AllocateManagedObject(&ProfileRecord::s_ManagedClass));
        entry->Text1 = Text(name);
        entry->Text2 = Text(text);
        entry->Value1 = kind;
        entry->Value2 = prop;
        entry->Value3 = a;
        entry->Value4 = b;
        return entry;
    }

    // Adds to the entries directly, past the list's own methods, so no display exists until
    // ShowAll or Update is called.
    void Hold(std::initializer_list<ProfileRecord*> entries)
    {
        for (ProfileRecord* entry : entries)
            ManagedListAdd<ProfileRecord*>(m_List->entries, entry);
    }

    // The index is the display's place in contents, which follows the order of the entries; it is
    // not the slot number.
    SlotContent* Content(int32_t i) { return ManagedListGet<SlotContent*>(m_Cleaner->contents, i); }

    // Copies the label's texts into plain strings so that a test can compare all of them at once.
    // A label without a list gives an empty vector.
    static std::vector<std::string> Texts(ZGameObject* label)
    {
        std::vector<std::string> texts;
        StringList* list = label->GetComponent<HintPopup>()->replacementList;
        for (int32_t i = 0; list != nullptr && i < list->m_Size; ++i)
            texts.push_back(Utf8(ManagedListGet<ManagedString*>(list, i)));
        return texts;
    }

    ProgressFacade* m_Progress = nullptr;
    SlotPool* m_Pool = nullptr;
    SessionState* m_Session = nullptr;
    NamedEntryList* m_List = nullptr;
    SlotSpawnerCleaner* m_Cleaner = nullptr;
    // Clones that are about to leave contents. A test must store them before the call that removes
    // or rebuilds their display, because TearDown has no other way to reach them.
    std::vector<ZGameObject*> m_Replaced;
};

TEST_F(EntryListTest, TheSlotPoolHandsOutEachSlotOnceUntilItIsGivenBack)
{
    std::set<int32_t> taken;
    for (int i = 0; i < 3; ++i)
    {
        // -1 is no slot's number, so a draw that left it unset would fail the name check below.
        int32_t slot = -1;
        ZelkoEngine::Transform* place = m_Pool->TakeRandomSlot(slot);
        // The children were added in the order 2, 0, 1, so a pool that numbered slots by child
        // position would call the child "2" slot 0 and fail here.
        EXPECT_EQ(Utf8(place->get_name()), std::to_string(slot)) << "slot n is the child named n";
        taken.insert(slot);
    }
    EXPECT_EQ(taken, (std::set<int32_t>{0, 1, 2}));
    int32_t none = -1;
    // RaisedBy gives the text of the exception raised by the call, or an empty string when there
    // was none.
    EXPECT_NE(RaisedBy([&] { m_Pool->TakeRandomSlot(none); }), "") << "no free slot is left";
    EXPECT_EQ(Utf8(m_Pool->GetSlot(1)->get_name()), "1") << "getting does not need a free slot";
    m_Pool->ReleaseSlot(1);
    int32_t again = -1;
    m_Pool->TakeRandomSlot(again);
    // With a single slot free, the random draw has one possible result.
    EXPECT_EQ(again, 1);
}

TEST_F(EntryListTest, ASlotGivenBackTwiceOrOutsideThePoolIsHandedOutOnlyOnce)
{
    // The pool is emptied first, so whatever is drawn later can only come from the releases below.
    for (int i = 0; i < 3; ++i)
    {
        int32_t slot = -1;
        m_Pool->TakeRandomSlot(slot);
    }
    // Of these four releases one counts: slot 2 is already free at the second, and 3 and -1 lie
    // outside the range 0 to 2. Had another been accepted, the second draw below would succeed
    // instead of raising.
    m_Pool->ReleaseSlot(2);
    m_Pool->ReleaseSlot(2);
    m_Pool->ReleaseSlot(3);
    m_Pool->ReleaseSlot(-1);
    int32_t again = -1;
    m_Pool->TakeRandomSlot(again);
    EXPECT_EQ(again, 2);
    int32_t none = -1;
    EXPECT_NE(RaisedBy([&] { m_Pool->TakeRandomSlot(none); }), "") << "the second release and the foreign numbers were ignored";
}

TEST_F(EntryListTest, EachEntryStandsInAFreeSlotWithItsPropFigureAndLabel)
{
    Hold({Entry("ann", "Ann", 3, 0, 12, 20), Entry("bo", "Bo", 5, 1, 7, 36)});
    m_Cleaner->ShowAll();
    ASSERT_EQ(m_Cleaner->contents->m_Size, 2);
    std::set<int32_t> slots;
    for (int32_t i = 0; i < 2; ++i)
    {
        SlotContent* content = Content(i);
        slots.insert(content->slot);
        const ZelkoEngine::Vector3 at = content->prop->get_transform()->get_position();
        EXPECT_EQ(at.x, float(10 * content->slot)) << "at its slot";
        EXPECT_EQ(content->label->get_transform()->get_position().x, at.x);
        const ZelkoEngine::Vector3 turn = content->prop->get_transform()->get_eulerDegrees();
        // The turn is read back from a rotation, which may be off by a rounding error, so it is
        // compared with the nearest whole degree within a tolerance.
        EXPECT_NEAR(turn.y, std::round(turn.y), 1e-3f) << "a whole-degree turn";
        EXPECT_NEAR(turn.x, 0.0f, 1e-3f);
    }
    // A set drops repeats, so a size of 2 means that the two entries did not share a slot.
    EXPECT_EQ(slots.size(), 2u);
    EXPECT_EQ(Utf8(Content(0)->prop->get_name()), "PropA(Clone)");
    EXPECT_EQ(Utf8(Content(1)->prop->get_name()), "PropB(Clone)") << "Value2 not 0: prop B";
    EntryFigure* figure = Content(1)->prop->GetComponentInChildren<EntryFigure>();
    EXPECT_TRUE(figure->figureEnabled);
    EXPECT_EQ(figure->kind, 5);
    EXPECT_EQ(Texts(Content(0)->label), (std::vector<std::string>{"Ann", "12", "20 / 36"}));
    EXPECT_EQ(Content(0)->label->GetComponent<HintPopup>()->themeEntryId, 3) << "the label's style";
    // The same object is expected, not an equal copy: the label refers to the record held in the
    // list.
    EXPECT_EQ(Content(1)->label->GetComponent<EntryLabel>()->entry, ManagedListGet<ProfileRecord*>(m_List->entries, 1));
}

TEST_F(EntryListTest, ARemovedDisplayFreesItsSlotAndTheLaterOnesKeepTheirs)
{
    // Three entries use up all three slots, so after one removal the next draw can only give the
    // freed one.
    Hold({Entry("a", "A", 0, 0, 1, 1), Entry("b", "B", 0, 0, 2, 2), Entry("c", "C", 0, 0, 3, 3)});
    m_Cleaner->ShowAll();
    const int32_t freed = Content(1)->slot;
    SlotContent* third = Content(2);
    // Stored before RemoveAt, which takes this record out of contents.
    m_Replaced = {Content(1)->prop, Content(1)->label};
    m_Cleaner->RemoveAt(1);
    ASSERT_EQ(m_Cleaner->contents->m_Size, 2);
    EXPECT_EQ(Content(1), third) << "the third display moves up, in its slot";
    int32_t slot = -1;
    m_Pool->TakeRandomSlot(slot);
    EXPECT_EQ(slot, freed) << "the only free slot is the removed display's";
}

TEST_F(EntryListTest, RemovingAnAbsentNameChangesNothingButTheFlag)
{
    Hold({Entry("a", "A", 0, 0, 1, 1), Entry("a", "Twin", 0, 0, 2, 2)});
    EXPECT_TRUE(m_List->Contains(Text("a")));
    EXPECT_FALSE(m_List->Contains(Text("A")));
    // The record passed in is new and shares just its name with the list's entries, so the match
    // is by name and not by identity.
    EXPECT_EQ(m_List->IndexOfName(Entry("a", "", 0, 0, 0, 0)), 0) << "the first of two names";
    m_List->Remove(Entry("zed", "", 0, 0, 0, 0));
    EXPECT_EQ(m_List->Count(), 2);
    EXPECT_TRUE(m_List->changed);
    m_List->Save();
    // "Twin" is the text of the second "a" alone, so finding it shows that a repeated name is
    // saved as well.
    EXPECT_NE(Stored(GameNames::SaveKey::ProfileList).find("Twin"), std::string::npos) << Stored(GameNames::SaveKey::ProfileList);
}

TEST_F(EntryListTest, PendingEntriesReplaceTheListAndRebuildOnlyDisplaysWhosePropOrKindChanged)
{
    Hold({Entry("a", "A", 1, 0, 1, 1), Entry("b", "B", 2, 0, 2, 2)});
    m_Cleaner->ShowAll();
    ZGameObject* keptProp = Content(0)->prop;
    const int32_t rebuiltSlot = Content(1)->slot;
    // The second display is the one to be rebuilt, so its present clones are stored before Update
    // replaces them.
    m_Replaced = {Content(1)->prop, Content(1)->label};
    // The session has been given no pending entries at this point.
    m_Cleaner->Update();
    EXPECT_FALSE(m_Cleaner->synced) << "nothing pending yet: it looks again next frame";

    auto* pending = System::Collections::Generic::ObjectList::New();
    ManagedListAdd<ManagedObject*>(pending, Entry("a", "A", 1, 0, 9, 1)); // only a label number differs
    ManagedListAdd<ManagedObject*>(pending, Entry("b", "B", 4, 0, 2, 2)); // another kind
    m_Session->pendingEntries = pending;
    m_Cleaner->Update();
    EXPECT_TRUE(m_Cleaner->synced);
    EXPECT_EQ(ManagedListGet<ProfileRecord*>(m_List->entries, 0)->Value3, 9) << "the list is replaced";
    EXPECT_TRUE(m_List->changed);
    // Entry "a" changes in Value3 alone, from 1 to 9, while its prop 0 and kind 1 stay, so the
    // very same clone must remain.
    EXPECT_EQ(Content(0)->prop, keptProp) << "no rebuild for a label number";
    EXPECT_NE(Content(1)->prop, m_Replaced[0]) << "a rebuild for a new kind";
    // The third slot is free all along, so a rebuild that drew a new slot could have landed there.
    EXPECT_EQ(Content(1)->slot, rebuiltSlot) << "in the same slot";
    EXPECT_EQ(Content(1)->prop->GetComponentInChildren<EntryFigure>()->kind, 4);
}
}
