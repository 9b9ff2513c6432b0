#pragma once
// The coin wallet and the item shop over the progress-flags record that the progress facade
// caches (shared with every other user of the facade): prices, whether each of the six item
// kinds can be bought now, the shop's texts of a kind, purchases, spending the two stocks,
// credits and merged grants. Every change is saved at once. A purchase with a balance below the
// price, or of a flag item without an unlock id for its entry, changes nothing and answers
// false; kinds 2 to 5 bought while none is left raise IndexOutOfRangeException before anything
// changes (the shop offers only what IsAvailable allows). The operations that say so set up on
// first use; the others rely on Start. One per scene, on the object SceneRegistry::GetHintsObject
// finds. Main thread.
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
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;
struct ProgressFacade;
struct LocalizedTexts;
struct TextTable;

struct HintBuilder : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kKindCount = 6;
    static constexpr int32_t kUnknownKindPrice = 1000;
    // What the shop's title puts between the title prefix and the item's name, and after the name.
    static constexpr char kTitleJoin[] = ": ";
    static constexpr char kTitleEnd[] = "";

    int32_t rewardAmount;
    int32_t priceStockA;
    int32_t priceStockB;
    int32_t priceWorldItemA;
    int32_t priceWorldItemB;
    int32_t priceNamedItem;
    int32_t priceFlagItem;
    System::Collections::Generic::Int32List* flagItemUnlockIds; // entry i: the unlock id of flag item i
    SceneRegistry* registry;
    SoundEffects* sounds;
    ProgressFacade* progress;
    LocalizedTexts* texts;
    TextTable* table;
    ManagedString* separator;
    ProgressFlagsRecord* progressFlags;
    bool initialized;

    void Ctor();
    void Start() { Init(); }
    void Update() {}
    void Init();

    int32_t GetPrice(int32_t kind);
    bool IsAvailable(int32_t kind);
    HintNotice* GetItemTexts(int32_t kind);
    bool Buy(int32_t kind);
    bool BuyStockA();
    bool BuyStockB();
    bool BuyWorldItemA();
    bool BuyWorldItemB();
    bool BuyNamedItem();
    bool BuyFlagItem();

    int32_t GetBalance();
    int32_t GetStockA();
    int32_t GetStockB();
    void UseStockA();
    void UseStockB();
    void GrantReward();
    void GrantCoins(int32_t coins);
    int32_t RewardFor(int32_t rewardKind);
    // Adds the grant's stocks and balance where they are above 0; saves only when something was added.
    void MergeGrant(ProgressFlagsRecord* grant);
    bool OwnsWorldItemA();
    bool OwnsWorldItemB();

    // The first named item whose named flag is set and which is not owned yet; -1 when none.
    int32_t FirstBuyableNamedItem();
    // An empty array counts as all owned.
    static bool AllOwned(ManagedArrayOf<bool>* items);
    static int32_t FirstUnowned(ManagedArrayOf<bool>* items);
    ZELKO_MANAGED_CLASS();
};
