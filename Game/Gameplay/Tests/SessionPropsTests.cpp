// The props that wait on the session state: the deposit merging one pending grant into the saved
// progress flags (only its positive amounts, saved only when something was added), the collected
// item spawner (placeholder gone when the item was collected, else the granted item spawned once
// at its point) and the notice spot filling the notice panel's slot of its name. The session state
// hands nothing over in this program: the tests put the pending results in its fields, as an
// outside source would.
#include <string>
#include "Game/Gameplay/LevelEffects/NoticeSpot.h"
#include "Game/Gameplay/ProgressProps/CollectedItemSpawner.h"
#include "Game/Gameplay/ProgressProps/ProgressDeposit.h"
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace ScreenTestSupport;
using ZGameObject = ZelkoEngine::GameObject;
using ZelkoEngine::Vector3;

namespace
{
// The fixture puts a session state and a hint builder into the scene, and each test then adds
// props, steps frames and reads back what they left: stored save text, live objects, slots or
// logged errors. The props that wait poll the session state, so a test checks the waiting first,
// sets the pending field between two Frame calls and checks the result after. Cases of one test
// share a scene and a save, so each loop destroys its prop before the next case.
class SessionPropsTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        m_Session = Make(GameNames::SessionStateObjectName)->AddComponent<SessionState>();
        m_Hints = Make(GameNames::HintsObjectName)->AddComponent<HintBuilder>();
        // Both components get past their start here, before a test adds a prop that reads them.
        Frame(2);
    }

    void TearDown() override
    {
        // The spawner makes the clone itself, not through Make, so it is looked up by the name the
        // engine gives a copy. This matters when a test stops before its own cleanup.
        if (ZGameObject* clone = ZGameObject::Find(Text("Item(Clone)")))
            Destroy(clone);
        ScreenTest::TearDown();
    }

    // A grant has the same record type as the saved progress, so its amounts pair with the saved
    // ones field by field.
    static ProgressFlagsRecord* Grant(int32_t stockA, int32_t stockB, int32_t balance)
    {
        auto* grant = static_cast<ProgressFlagsRecord*>(AllocateManagedObject(&ProgressFlagsRecord::s_ManagedClass));
        grant->StockA = stockA;
        grant->StockB = stockB;
        grant->Balance = balance;
        return grant;
    }

    // The fields are filled after AddComponent but before the next Frame, so they are in place
    // when the spawner starts. Each call replaces m_Placeholder, which therefore belongs to the
    // latest spawner.
    CollectedItemSpawner* Spawner()
    {
        CollectedItemSpawner* spawner = Make("ItemSpawner")->AddComponent<CollectedItemSpawner>();
        spawner->itemPrefab = Make("Item");
        ZGameObject* point = Make("ItemPoint");
        // Away from the origin on all three axes, so a copy left at a default position would not
        // match.
        point->get_transform()->set_position(Vector3{3, 1, -2});
        spawner->spawnPoint = point->get_transform();
        m_Placeholder = Make("ItemPlaceholder");
        spawner->placeholder = m_Placeholder;
        return spawner;
    }

    static int CountClones() { return ZGameObject::Find(Text("Item(Clone)")) != nullptr ? 1 : 0; }

    SessionState* m_Session = nullptr;
    HintBuilder* m_Hints = nullptr;
    ZGameObject* m_Placeholder = nullptr;
};

TEST_F(SessionPropsTest, TheDepositWaitsForAGrantThenMergesItsPositiveAmountsOnceAndSavesOnlyWhenSomethingWasAdded)
{
    struct Case
    {
        int32_t stockA, stockB, balance;
        bool saved;
    };
    // The second row mixes signs: StockB rises by 3, the -40 leaves Balance alone, and the record
    // is still saved. The last row adds nothing, so the stored text must stay identical.
    const Case cases[] = {{2, 0, 150, true}, {0, 3, -40, true}, {0, 0, 0, false}, {-1, -2, -3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.stockA) + " " + std::to_string(c.stockB) + " " + std::to_string(c.balance));
        m_Session->pendingGrant = nullptr;
        const ProgressFlagsRecord* before = SaveManager::LoadProgressFlags();
        // Copied as plain numbers, so the sums below hold even if a later load hands back the same
        // record. Earlier cases stay in the save: the second starts from the 2 and 150 the first
        // one added.
        const int32_t stockA = before->StockA, stockB = before->StockB, balance = before->Balance;
        const std::string stored = Stored(GameNames::SaveKey::ProgressFlags);
        ProgressDeposit* deposit = Make("Deposit")->AddComponent<ProgressDeposit>();
        // The flag goes from true to false at the start and back to true after the merge, so true
        // alone does not prove that a grant was merged.
        EXPECT_TRUE(deposit->done) << "nothing to do before its start";
        Frame(3);
        EXPECT_FALSE(deposit->done) << "polls while the session state holds nothing";
        EXPECT_EQ(Stored(GameNames::SaveKey::ProgressFlags), stored);

        m_Session->pendingGrant = Grant(c.stockA, c.stockB, c.balance);
        Frame();
        EXPECT_TRUE(deposit->done);
        const ProgressFlagsRecord* after = SaveManager::LoadProgressFlags();
        EXPECT_EQ(after->StockA, stockA + std::max(c.stockA, 0));
        EXPECT_EQ(after->StockB, stockB + std::max(c.stockB, 0));
        EXPECT_EQ(after->Balance, balance + std::max(c.balance, 0));
        EXPECT_EQ(Stored(GameNames::SaveKey::ProgressFlags) != stored, c.saved);

        const std::string merged = Stored(GameNames::SaveKey::ProgressFlags);
        // A second merge of the first row would add another 2 and 150 and change the stored text.
        Frame(2);
        EXPECT_EQ(Stored(GameNames::SaveKey::ProgressFlags), merged) << "one grant is merged once";
        Destroy(deposit->get_gameObject());
    }
}

TEST_F(SessionPropsTest, TheItemSpawnerRemovesItsPlaceholderWhenCollectedAndElseSpawnsAGrantedItemOnce)
{
    // Collected before: the placeholder goes at start.
    NamedFlagsRecord* named = m_Progress->GetNamedFlags();
    // Set before the spawner exists because it is read at the start, and cleared again below so
    // that the spawners of the loop wait for an item instead.
    named->Flags->At<bool>(CollectedItemSpawner::kCollectedFlag) = true;
    CollectedItemSpawner* collected = Spawner();
    Frame();
    // The pointer stays non-null after destruction; op_Implicit is what tells whether the object
    // still lives.
    EXPECT_FALSE(ZelkoEngine::Object::op_Implicit(m_Placeholder));
    Destroy(collected->get_gameObject());
    named->Flags->At<bool>(CollectedItemSpawner::kCollectedFlag) = false;

    struct Case
    {
        bool granted;
        int clones;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 1}})
    {
        SCOPED_TRACE(c.granted ? "granted" : "not granted");
        // An answer left from the previous case would let the new spawner finish before the
        // waiting check.
        m_Session->pendingItem = nullptr;
        CollectedItemSpawner* spawner = Spawner();
        Frame(3);
        EXPECT_TRUE(ZelkoEngine::Object::op_Implicit(m_Placeholder));
        EXPECT_FALSE(spawner->done) << "waits for the session state";
        auto* item = static_cast<PendingItemRecord*>(AllocateManagedObject(&PendingItemRecord::s_ManagedClass));
        item->Granted = c.granted;
        m_Session->pendingItem = item;
        Frame(3);
        EXPECT_TRUE(spawner->done);
        EXPECT_EQ(CountClones(), c.clones);
        if (ZGameObject* clone = ZGameObject::Find(Text("Item(Clone)")))
        {
            const Vector3 at = clone->get_transform()->get_position();
            EXPECT_EQ((std::vector<float>{at.x, at.y, at.z}), (std::vector<float>{3, 1, -2})) << "at the spawn point";
            // Removed so that the count of zero at the end speaks for the last spawner alone.
            Destroy(clone);
        }
        Destroy(spawner->get_gameObject());
    }

    // A pending object that is no item record fails the frame's cast, every frame.
    m_Session->pendingItem = AllocateManagedObject(&ProgressFlagsRecord::s_ManagedClass);
    LogCapture log;
    CollectedItemSpawner* confused = Spawner();
    Frame(2);
    // Two errors in two frames show that the spawner keeps trying after a failure.
    EXPECT_EQ(log.CountLines("InvalidCastException"), 2);
    EXPECT_FALSE(confused->done);
    EXPECT_EQ(CountClones(), 0);
}

TEST_F(SessionPropsTest, ANoticeSpotFillsThePanelSlotOfItsNameAndItsRemovalMessageDestroysIt)
{
    NoticePanelScreen* panel = Make(GameNames::NoticePanelObjectName)->AddComponent<NoticePanelScreen>();
    panel->set_enabled(false); // only its slots are looked at here
    struct Case
    {
        const char* name;
        int32_t slot;
        const char* error;
    };
    // The slot is the number after the first dash, and a further part is ignored, so Spot-35-b
    // gives 35. Slot 35 is the last: 36 parses but lies outside the array. Spot has no number part
    // at all, and two is no number.
    const Case cases[] = {
        {"Spot-3", 3, nullptr},
        {"Spot-35-b", 35, nullptr},
        {"Spot-0", 0, nullptr},
        {"Spot", -1, "IndexOutOfRangeException"},
        {"Spot-36", -1, "IndexOutOfRangeException"},
        {"Spot-two", -1, "FormatException"},
    };
    // Raised before each use, so the cases write 2, 3, 4 and so on; a value left by another case
    // cannot pass for the current one.
    int32_t kind = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ZGameObject* holder = Make(c.name);
        holder->AddComponent<NoticeSpot>()->kind = ++kind;
        Frame();
        if (c.error != nullptr)
            EXPECT_EQ(log.CountLines(c.error), 1);
        else
        {
            ASSERT_NE(panel->slots, nullptr);
            EXPECT_EQ(panel->slots->At<int32_t>(c.slot), kind);
        }
        Destroy(holder);
    }

    ZGameObject* spot = Make("Spot-4");
    spot->AddComponent<NoticeSpot>();
    Frame();
    spot->SendMessage(Text("OnRemoveSpot"));
    // Destruction takes effect by the end of a frame, so the check has to wait for one.
    Frame();
    EXPECT_FALSE(ZelkoEngine::Object::op_Implicit(spot));

    // A scene without a notice panel.
    Destroy(panel->get_gameObject());
    LogCapture log;
    Make("Spot-1")->AddComponent<NoticeSpot>();
    Frame();
    EXPECT_EQ(log.CountLines("NullReferenceException"), 1);
}
}
