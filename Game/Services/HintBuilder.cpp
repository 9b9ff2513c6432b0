/*
 * Runs a small shop in which a kind from 0 to 5 selects the price, the availability test, the
 * displayed texts and the purchase. Init looks up the scene's components and the progress record;
 * the purchase and wallet methods then work on that one shared record, changing it in memory and
 * saving it after each change. Several methods do not call Init themselves, so it has to run
 * before them. Items in the ownership arrays are sold in index order, the first one not yet owned
 * being next.
 */
#include "Game/Services/HintBuilder.h"
#include "Game/Names/ManagedTexts.h"
#include "Game/Services/ScriptSupport.h"
#include <cstring>
#include <string>
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

using System::StringOperations;

using GameTexts::Text;

namespace
{
// Returns a reference, so callers can also assign through it. The range check is what stops the -1
// of a failed search from being used as an index: it raises instead.
template<class T> T& At(ManagedArrayOf<T>* array, int32_t index)
{
    if (array == nullptr)
        RaiseManagedNullReference();
    if (index < 0 || index >= array->length)
        ScriptSupport::RaiseIndexOutOfRange();
    return array->template At<T>(index);
}

ManagedString* Part(ManagedArray* parts, int32_t index)
{
    return At(static_cast<ManagedArrayOf<ManagedString*>*>(parts), index);
}

// Whether the world's level entry was played (it is no default entry any more).
bool LevelPlayed(ProgressFacade* progress, int32_t world, int32_t level)
{
    WorldRecord* record = progress->GetWorld(world);
    LevelRecord* entry = At(record->Levels, level);
    if (entry == nullptr)
        RaiseManagedNullReference();
    return !entry->IsDefault;
}
}

// With these defaults three full rewards of 100 pay for one stock A at 300, and two pay for one
// stock B at 200.
void HintBuilder::Ctor()
{
    rewardAmount = 100;
    priceStockA = 300;
    priceStockB = 200;
    priceWorldItemA = 400;
    priceWorldItemB = 500;
    priceNamedItem = 400;
    priceFlagItem = 100;
    separator = Text(GameNames::KeyedTextSeparator);
}

// The initialized flag is set last, so an Init that raised halfway is tried again on the next
// call. A missing texts or progress component raises here, while sounds is not tested until
// GrantCoins uses it.
void HintBuilder::Init()
{
    if (initialized)
        return;
    registry = SceneRegistry::Require();
    sounds = SceneRegistry::ComponentOf<SoundEffects>(registry->GetSoundObject());
    progress = SceneRegistry::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    texts = SceneRegistry::ComponentOf<LocalizedTexts>(registry->GetTextsObject());
    if (texts == nullptr || progress == nullptr)
        RaiseManagedNullReference();
    table = texts->GetTable();
    progressFlags = progress->GetProgressFlags();
    initialized = true;
}

// ---- prices, availability and texts ---------------------------------------------------------

int32_t HintBuilder::GetPrice(int32_t kind)
{
    Init();
    switch (kind)
    {
        case 0: return priceStockA;
        case 1: return priceStockB;
        case 2: return priceWorldItemA;
        case 3: return priceWorldItemB;
        case 4: return priceNamedItem;
        case 5: return priceFlagItem;
        default: return kUnknownKindPrice;
    }
}

// Needs progress to be set by an earlier Init. Kinds 0 and 1 depend on a level having been played,
// the others on something still being left to own.
bool HintBuilder::IsAvailable(int32_t kind)
{
    // The record fetched here replaces the cached one, so later purchases change and save this
    // one.
    progressFlags = ManagedNonNull(progress)->GetProgressFlags();
    switch (kind)
    {
        // The second number is an index into the world's Levels array, so this asks for the second
        // entry, and the next case for the first entry of its world.
        case 0: return LevelPlayed(progress, 1, 1);
        case 1: return LevelPlayed(progress, 2, 0);
        case 2: return !AllOwned(progressFlags->WorldItemsA);
        case 3: return !AllOwned(progressFlags->WorldItemsB);
        // Something unowned is not enough for this kind: the item's named flag must also be set.
        case 4: return !AllOwned(progressFlags->NamedItems) && FirstBuyableNamedItem() != -1;
        case 5:
        {
            // A flag item is offered only with an unlock id for it: the scene's list may be short.
            const int32_t first = FirstUnowned(progressFlags->Flags);
            // With flags {true, false} the next index is 1, so the list must hold at least two
            // ids.
            return first != -1 && flagItemUnlockIds != nullptr && first < flagItemUnlockIds->m_Size;
        }
        default: return false;
    }
}

// An unknown kind returns the notice with its initial texts, before any availability test. For a
// known kind the result is either the unavailable notice or a title and description cut from one
// localized text.
HintNotice* HintBuilder::GetItemTexts(int32_t kind)
{
    Init();
    HintNotice* notice = NewRecord<HintNotice>();
    notice->Title = Text("");
    notice->Description = Text("");
    if (kind < 0 || kind >= kKindCount)
        return notice;
    if (table == nullptr)
        RaiseManagedNullReference();
    // This call also refreshes progressFlags, which the numbering of the world items below reads.
    if (!IsAvailable(kind))
    {
        notice->Title = kind <= 1 ? table->HintUnavailableLevels : table->HintUnavailableItems;
        notice->Description = table->HintUnavailableText;
        return notice;
    }
    // Kind 3 looks up the prefix followed by "3". The text found must contain the separator, since
    // part 0 becomes the title and part 1 the description; without a second part, Part raises.
    const std::string key = GameNames::HintTextKeyPrefix + std::to_string(kind);
    ManagedArray* separators = NewManagedArray(ManagedClassOf<ManagedString>::Get(), 1);
    separators->At<ManagedString*>(0) = separator;
    ManagedArray* parts = StringOperations::SplitAtStrings(texts->GetNodeText(Text(key.c_str())), separators, 0);
    notice->Title = StringOperations::Concat(StringOperations::Concat3(table->HintTitlePrefix, Text(kTitleJoin), Part(parts, 0)),
                                             Text(kTitleEnd));
    notice->Description = Part(parts, 1);
    if (kind == 2 || kind == 3)
    {
        // The array index becomes a number counted from one: {true, true, false} gives index 2 and
        // appends "3". The availability test has already ruled out -1, so the number is at least
        // 1.
        const int32_t number = FirstUnowned(kind == 2 ? progressFlags->WorldItemsA : progressFlags->WorldItemsB) + 1;
        notice->Description = StringOperations::Concat(notice->Description, Text(std::to_string(number).c_str()));
    }
    return notice;
}

// ---- purchases ----------------------------------------------------------------------------------

bool HintBuilder::Buy(int32_t kind)
{
    switch (kind)
    {
        case 0: return BuyStockA();
        case 1: return BuyStockB();
        case 2: return BuyWorldItemA();
        case 3: return BuyWorldItemB();
        case 4: return BuyNamedItem();
        case 5: return BuyFlagItem();
        default: return false;
    }
}

// The pattern of all purchases: refuse before changing anything, then add the item, charge, and
// save once. A balance of exactly 300 is enough and leaves 0, while 299 is refused.
bool HintBuilder::BuyStockA()
{
    if (ManagedNonNull(progressFlags)->Balance < priceStockA)
        return false;
    ManagedNonNull(progressFlags)->StockA += 1;
    ManagedNonNull(progressFlags)->Balance -= priceStockA;
    SaveManager::SaveProgressFlags(progressFlags);
    return true;
}

bool HintBuilder::BuyStockB()
{
    if (ManagedNonNull(progressFlags)->Balance < priceStockB)
        return false;
    ManagedNonNull(progressFlags)->StockB += 1;
    ManagedNonNull(progressFlags)->Balance -= priceStockB;
    SaveManager::SaveProgressFlags(progressFlags);
    return true;
}

bool HintBuilder::BuyWorldItemA()
{
    if (ManagedNonNull(progressFlags)->Balance < priceWorldItemA)
        return false;
    // When every item is owned the index is -1 and At raises, before the balance is charged or
    // anything is saved.
    At(ManagedNonNull(progressFlags)->WorldItemsA, FirstUnowned(ManagedNonNull(progressFlags)->WorldItemsA)) = true;
    ManagedNonNull(progressFlags)->Balance -= priceWorldItemA;
    SaveManager::SaveProgressFlags(progressFlags);
    return true;
}

bool HintBuilder::BuyWorldItemB()
{
    if (ManagedNonNull(progressFlags)->Balance < priceWorldItemB)
        return false;
    At(ManagedNonNull(progressFlags)->WorldItemsB, FirstUnowned(ManagedNonNull(progressFlags)->WorldItemsB)) = true;
    ManagedNonNull(progressFlags)->Balance -= priceWorldItemB;
    SaveManager::SaveProgressFlags(progressFlags);
    return true;
}

bool HintBuilder::BuyNamedItem()
{
    if (ManagedNonNull(progressFlags)->Balance < priceNamedItem)
        return false;
    // The index comes from the search that also requires the named flag, so an unowned item whose
    // flag is not set is passed over. A result of -1 raises in At before the charge.
    At(ManagedNonNull(progressFlags)->NamedItems, FirstBuyableNamedItem()) = true;
    ManagedNonNull(progressFlags)->Balance -= priceNamedItem;
    SaveManager::SaveProgressFlags(progressFlags);
    return true;
}

bool HintBuilder::BuyFlagItem()
{
    if (ManagedNonNull(progressFlags)->Balance < priceFlagItem)
        return false;
    const int32_t index = FirstUnowned(ManagedNonNull(progressFlags)->Flags);
    // Binding the reference checks the index first, so -1 raises here and never reaches the id
    // list. Nothing is written until flag is assigned below.
    bool& flag = At(ManagedNonNull(progressFlags)->Flags, index);
    // The unlock id is checked before anything changes: without one the item is not for sale.
    if (flagItemUnlockIds == nullptr || index >= flagItemUnlockIds->m_Size)
        return false;
    const int32_t unlockId = ManagedListGet(flagItemUnlockIds, index);
    flag = true;
    // The flag, the unlock and the charge all precede the save, so the record is written with the
    // item and the reduced balance together.
    ManagedNonNull(progress)->Unlock(unlockId);
    ManagedNonNull(progressFlags)->Balance -= priceFlagItem;
    SaveManager::SaveProgressFlags(progressFlags);
    return true;
}

// ---- the wallet -----------------------------------------------------------------------------------

int32_t HintBuilder::GetBalance()
{
    Init();
    return ManagedNonNull(progressFlags)->Balance;
}

int32_t HintBuilder::GetStockA()
{
    Init();
    return ManagedNonNull(progressFlags)->StockA;
}

int32_t HintBuilder::GetStockB()
{
    Init();
    return ManagedNonNull(progressFlags)->StockB;
}

// Does not call Init, so the record must already be loaded. With no stock left it returns without
// saving; callers get no sign of whether one was used.
void HintBuilder::UseStockA()
{
    if (ManagedNonNull(progressFlags)->StockA < 1)
        return;
    ManagedNonNull(progressFlags)->StockA -= 1;
    SaveManager::SaveProgressFlags(progressFlags);
}

void HintBuilder::UseStockB()
{
    if (ManagedNonNull(progressFlags)->StockB < 1)
        return;
    ManagedNonNull(progressFlags)->StockB -= 1;
    SaveManager::SaveProgressFlags(progressFlags);
}

void HintBuilder::GrantReward()
{
    GrantCoins(rewardAmount);
}

// Rewards counts grants and not coins: a grant of 25 raises Rewards by 1 and Balance by 25.
void HintBuilder::GrantCoins(int32_t coins)
{
    ManagedNonNull(sounds)->PlayCoin();
    ManagedNonNull(progressFlags)->Rewards += 1;
    ManagedNonNull(progressFlags)->Balance += coins;
    SaveManager::SaveProgressFlags(progressFlags);
}

// Only calculates an amount and grants nothing. Kind 1 gets half by integer division, so 100 gives
// 50 and 75 would give 37.
int32_t HintBuilder::RewardFor(int32_t rewardKind)
{
    return rewardKind == 1 ? rewardAmount / 2 : rewardAmount;
}

// Adds only the positive stocks and balance of the grant; its item arrays and its Rewards are not
// read. A grant with StockA 2, StockB 0 and Balance 50 adds 2 and 50 and saves once. With nothing
// to add, no save takes place.
void HintBuilder::MergeGrant(ProgressFlagsRecord* grant)
{
    if (grant == nullptr)
        RaiseManagedNullReference();
    bool added = false;
    if (grant->StockA > 0)
    {
        ManagedNonNull(progressFlags)->StockA += grant->StockA;
        added = true;
    }
    if (grant->StockB > 0)
    {
        ManagedNonNull(progressFlags)->StockB += grant->StockB;
        added = true;
    }
    if (grant->Balance > 0)
    {
        ManagedNonNull(progressFlags)->Balance += grant->Balance;
        added = true;
    }
    if (added)
        SaveManager::SaveProgressFlags(progressFlags);
}

// World numbers count from one here, so world 1 reads index 0. A number outside the array raises
// in At.
bool HintBuilder::OwnsWorldItemA()
{
    Init();
    return At(ManagedNonNull(progressFlags)->WorldItemsA, ManagedNonNull(registry)->GetWorldNumber() - 1);
}

bool HintBuilder::OwnsWorldItemB()
{
    Init();
    return At(ManagedNonNull(progressFlags)->WorldItemsB, ManagedNonNull(registry)->GetWorldNumber() - 1);
}

// ---- array tests ------------------------------------------------------------------------------------

int32_t HintBuilder::FirstBuyableNamedItem()
{
    NamedFlagsRecord* named = ManagedNonNull(progress)->GetNamedFlags();
    if (named->Flags == nullptr)
        RaiseManagedNullReference();
    for (int32_t i = 0; i < named->Flags->length; ++i)
        if (named->Flags->At<bool>(i) && !At(ManagedNonNull(progressFlags)->NamedItems, i))
            return i;
    return -1;
}

// An empty array counts as all owned, because the search finds nothing in it.
bool HintBuilder::AllOwned(ManagedArrayOf<bool>* items)
{
    return FirstUnowned(items) == -1;
}

// Gives the index of the next item for sale: {true, false, false} gives 1. Callers must handle -1,
// which stands for no unowned item, before using the result as an index or rely on At to raise.
int32_t HintBuilder::FirstUnowned(ManagedArrayOf<bool>* items)
{
    if (items == nullptr)
        RaiseManagedNullReference();
    for (int32_t i = 0; i < items->length; ++i)
        if (!items->At<bool>(i))
            return i;
    return -1;
}

// The amounts, prices and unlock ids are registered as public fields, the cached components and
// the record as private ones. AllOwned and FirstUnowned are registered as static, so they must
// keep working without an instance.
ZELKO_BEGIN_MANAGED_CLASS(HintBuilder, GAME_ASSEMBLY, "", "HintBuilder", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(rewardAmount, kManagedFieldPublic)
    ZELKO_FIELD(priceStockA, kManagedFieldPublic)
    ZELKO_FIELD(priceStockB, kManagedFieldPublic)
    ZELKO_FIELD(priceWorldItemA, kManagedFieldPublic)
    ZELKO_FIELD(priceWorldItemB, kManagedFieldPublic)
    ZELKO_FIELD(priceNamedItem, kManagedFieldPublic)
    ZELKO_FIELD(priceFlagItem, kManagedFieldPublic)
    ZELKO_FIELD(flagItemUnlockIds, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(table, kManagedFieldPrivate)
    ZELKO_FIELD(separator, kManagedFieldPrivate)
    ZELKO_FIELD(progressFlags, kManagedFieldPrivate)
    ZELKO_FIELD(initialized, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(GetPrice, kManagedMethodPublic)
    ZELKO_METHOD(IsAvailable, kManagedMethodPublic)
    ZELKO_METHOD(GetItemTexts, kManagedMethodPublic)
    ZELKO_METHOD(Buy, kManagedMethodPublic)
    ZELKO_METHOD(BuyStockA, kManagedMethodPrivate)
    ZELKO_METHOD(BuyStockB, kManagedMethodPrivate)
    ZELKO_METHOD(BuyWorldItemA, kManagedMethodPrivate)
    ZELKO_METHOD(BuyWorldItemB, kManagedMethodPrivate)
    ZELKO_METHOD(BuyNamedItem, kManagedMethodPrivate)
    ZELKO_METHOD(BuyFlagItem, kManagedMethodPrivate)
    ZELKO_METHOD(GetBalance, kManagedMethodPublic)
    ZELKO_METHOD(GetStockA, kManagedMethodPublic)
    ZELKO_METHOD(GetStockB, kManagedMethodPublic)
    ZELKO_METHOD(UseStockA, kManagedMethodPublic)
    ZELKO_METHOD(UseStockB, kManagedMethodPublic)
    ZELKO_METHOD(GrantReward, kManagedMethodPublic)
    ZELKO_METHOD(GrantCoins, kManagedMethodPublic)
    ZELKO_METHOD(RewardFor, kManagedMethodPublic)
    ZELKO_METHOD(MergeGrant, kManagedMethodPublic)
    ZELKO_METHOD(OwnsWorldItemA, kManagedMethodPublic)
    ZELKO_METHOD(OwnsWorldItemB, kManagedMethodPublic)
    ZELKO_METHOD(FirstBuyableNamedItem, kManagedMethodPrivate)
    ZELKO_METHOD(AllOwned, kManagedMethodPrivate | kManagedMethodStatic)
    ZELKO_METHOD(FirstUnowned, kManagedMethodPrivate | kManagedMethodStatic)
ZELKO_END_MANAGED_CLASS()
