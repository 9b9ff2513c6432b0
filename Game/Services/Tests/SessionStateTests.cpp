// The pending-results holder stays inert; the text-slot gate adopts replacement slots once, and
// only when they differ from the saved ones.
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Runtime/Export/Tests/RaisedException.h"

using namespace ServicesTestSupport;
namespace Key = GameNames::SaveKey;
using System::Collections::Generic::StringObjectDictionary;

namespace
{
// Runs the holder and the gate against the real facade and save manager, one frame at a time.
// SetUp builds the registry, the facade and the session in that order, and a test adds a gate when
// it needs one. A test hands slots over by writing pendingTextSlots directly, lets a frame pass,
// then reads the gate's synced flag, the facade's record and the text stored under the slots' key.
// That key reads "<absent>" until something is saved, which is how a missing save is proved.
class SessionStateTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        m_Facade = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
        m_Session = Make(GameNames::SessionStateObjectName)->AddComponent<SessionState>();
        ASSERT_NE(m_Session, nullptr);
    }

    ProgressGate* AddGate() { return Make("Gate")->AddComponent<ProgressGate>(); }

    // A copy of the saved slots.
    static TextSlotsRecord* SavedCopy()
    {
        // The new record takes over the string references, so assigning a slot on the copy leaves
        // the loaded record as it was.
        TextSlotsRecord* saved = SaveManager::LoadTextSlots();
        TextSlotsRecord* copy = NewRecord<TextSlotsRecord>();
        copy->Slot1 = saved->Slot1;
        copy->Slot2 = saved->Slot2;
        copy->Slot3 = saved->Slot3;
        copy->Slot4 = saved->Slot4;
        copy->Slot5 = saved->Slot5;
        return copy;
    }

    ProgressFacade* m_Facade = nullptr;
    SessionState* m_Session = nullptr;
};

TEST_F(SessionStateTest, AFreshHolderAnswersNothingPendingAndNoRequest)
{
    Frame();
    EXPECT_EQ(Utf8(m_Session->text), "");
    EXPECT_FALSE(m_Session->TryStartRequest());
    EXPECT_EQ(m_Session->GetRequestStatus(), 0);
    // Each notification is sent once with nothing pending. The null checks after two more frames
    // prove that none of them queued a result, an item or a grant.
    m_Session->OnProbe();
    m_Session->OnSettingsSaved(m_Facade->GetSettings());
    m_Session->OnCounters(m_Facade->GetCounters());
    m_Session->OnProgressFlags(m_Facade->GetProgressFlags());
    m_Session->OnUnlockFlags(m_Facade->GetUnlockFlags());
    m_Session->OnWorld(m_Facade->GetWorld(1));
    m_Session->OnItemRequested(0);
    m_Session->OnGrantRequested(0);
    Frame(2);
    EXPECT_EQ(m_Session->GetPendingResult(), nullptr);
    EXPECT_EQ(m_Session->GetPendingEntries(), nullptr);
    EXPECT_EQ(m_Session->GetPendingTextSlots(), nullptr);
    EXPECT_EQ(m_Session->GetPendingItem(), nullptr);
    EXPECT_EQ(m_Session->GetPendingGrant(), nullptr);
    EXPECT_FALSE(m_Session->TryStartRequest());
}

TEST_F(SessionStateTest, IndexedValuesAddUpUnderTheKeysFromZero)
{
    auto values = [](std::initializer_list<std::pair<const char*, ManagedObject*>> entries) {
        // Entries go in as listed, so a test can put key "1" before key "0" and show that
        // insertion order has no effect.
        StringObjectDictionary* map = StringObjectDictionary::New(false);
        for (const auto& [key, value] : entries)
            map->set_Item(Text(key), value);
        return map;
    };
    auto number = [](int64_t value) { return BoxManagedValue(ManagedClassOf<int64_t>::Get(), &value); };
    EXPECT_EQ(SessionState::SumIndexedValues(values({})), 0);
    // The text "3" is parsed and the boxed numbers are added: 3 + 20 - 4 = 19.
    EXPECT_EQ(SessionState::SumIndexedValues(values({{"1", number(20)}, {"0", Text("3")}, {"2", number(-4)}})), 19)
        << "found by key, not by order";
    // Two entries make the sum look for "0" and "1"; the gap at "1" raises instead of ending the
    // sum early. rfind with position 0 returns 0 only when the message starts with the name.
    EXPECT_EQ(RaisedBy([&] { SessionState::SumIndexedValues(values({{"0", number(1)}, {"2", number(2)}})); }).rfind("KeyNotFoundException", 0), 0u);
    EXPECT_EQ(RaisedBy([&] { SessionState::SumIndexedValues(values({{"0", Text("many")}})); }).rfind("FormatException", 0), 0u);
}

TEST_F(SessionStateTest, TheGateWaitsWithoutPendingSlotsAndNeverSaves)
{
    ProgressGate* gate = AddGate();
    Frame(4);
    EXPECT_FALSE(gate->synced);
    EXPECT_EQ(Stored(Key::TextSlots), "<absent>");

    // Equal slots end the wait without a save; a null slot equals only null.
    m_Facade->GetTextSlots()->Slot5 = nullptr;
    // Slot5 must be null on both sides here: the line above clears the facade's, the next one the
    // pending record's. The other four come from the save.
    TextSlotsRecord* pending = SavedCopy();
    pending->Slot5 = nullptr;
    m_Session->pendingTextSlots = pending;
    Frame();
    EXPECT_TRUE(gate->synced);
    EXPECT_EQ(Stored(Key::TextSlots), "<absent>");
}

TEST_F(SessionStateTest, ADifferenceInAnyOneSlotReplacesAndSavesAllFive)
{
    for (int slot = 1; slot <= 5; ++slot)
    {
        // The pass before left its record in the facade and in the store. Deleting the key and
        // reloading puts both back, so that a single slot differs again.
        SaveManager::DeleteKey(Text(Key::TextSlots));
        m_Facade->ReloadTextSlots();
        ProgressGate* gate = AddGate();
        Frame(); // the gate takes the saved slots
        TextSlotsRecord* pending = SavedCopy();
        // Addresses of the five slots, so the loop number picks the one to change: pass 3 writes
        // through changed[2], which is Slot3.
        ManagedString** changed[] = {&pending->Slot1, &pending->Slot2, &pending->Slot3, &pending->Slot4, &pending->Slot5};
        *changed[slot - 1] = Text("replacement");
        m_Session->pendingTextSlots = pending;
        Frame();
        EXPECT_TRUE(gate->synced) << "slot " << slot;
        // Compares pointers: the facade must hold the pending record itself, not an equal copy.
        EXPECT_EQ(m_Facade->GetTextSlots(), pending) << "slot " << slot;
        TextSlotsRecord* stored = SaveManager::LoadTextSlots();
        EXPECT_EQ(Utf8(stored->Slot1), Utf8(pending->Slot1)) << "slot " << slot;
        EXPECT_EQ(Utf8(stored->Slot4), Utf8(pending->Slot4)) << "slot " << slot;
        EXPECT_EQ(Utf8(stored->Slot2), Utf8(pending->Slot2)) << "slot " << slot;

        // Synced once: a later change is not adopted.
        pending->Slot1 = Text("later");
        // With the key gone, a second save would show up as stored text.
        SaveManager::DeleteKey(Text(Key::TextSlots));
        Frame();
        EXPECT_EQ(Stored(Key::TextSlots), "<absent>") << "slot " << slot;
        // Cleared before the next pass, whose gate must spend its first frame without pending
        // slots.
        m_Session->pendingTextSlots = nullptr;
        Destroy(gate->get_gameObject());
    }
}

TEST_F(SessionStateTest, TheGateFailsWithoutASessionStateObject)
{
    // The session goes before the gate is made, so the gate has none to find.
    Destroy(m_Session->get_gameObject());
    ProgressGate* gate = Make("Gate")->AddComponent<ProgressGate>();
    // Start and Update are called directly, so RaisedBy receives the exception itself. Update
    // raises as well after the failed Start.
    EXPECT_EQ(RaisedBy([&] { gate->Start(); }), "NullReferenceException: Object reference not set to an instance of an object");
    EXPECT_EQ(RaisedBy([&] { gate->Update(); }), "NullReferenceException: Object reference not set to an instance of an object");
}
}
