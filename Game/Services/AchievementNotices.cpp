/*
 * Fills one row of the achievement screen from the name of its own object. Start looks up the
 * services, takes the id from the name, lets the checker run and only then reads the unlock flags.
 * From there it goes one of two ways: an unlocked row hands over its texts and stays, a locked row
 * hands over placeholders and removes itself. The separator and the placeholders come from Ctor,
 * which must have run before Start.
 */
#include "Game/Services/AchievementNotices.h"
#include "Game/Names/ManagedTexts.h"
#include "Game/Services/ScriptSupport.h"
#include <cstring>
#include "Game/Menus/Achievements/AchievementViewer.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/AchievementChecker.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/TextTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

using System::StringOperations;

using GameTexts::Text;

namespace
{
// A text without a separator has one part, so its title is that text and its description is empty.
// The index must not be negative, as only the upper end is tested.
ManagedString* PartOrEmpty(ManagedArray* parts, int32_t index)
{
    return index < parts->length ? parts->At<ManagedString*>(index) : Text("");
}
}

void AchievementNotices::Ctor()
{
    separator = Text(GameNames::KeyedTextSeparator);
    lockedTitle = Text(kLockedTitle);
    lockedDescription = Text(kLockedDescription);
}

void AchievementNotices::Start()
{
    registry = SceneRegistry::Require();
    progress = SceneRegistry::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    // Checked at once because the next line calls through it; progress, checker, table and screen
    // are checked where they are first used.
    texts = ManagedNonNull(SceneRegistry::ComponentOf<LocalizedTexts>(registry->GetTextsObject()));
    table = texts->GetTable();
    checker = SceneRegistry::ComponentOf<AchievementChecker>(registry->GetAchievementsObject());
    screen = SceneRegistry::ComponentOf<AchievementViewer>(registry->GetNoticeScreenObject());

    // A name such as "Row-29-b" splits into "Row", "29" and "b", and the part at index 1 is the
    // id.
    ManagedArray* dash = NewManagedArray(ManagedClassOf<char16_t>::Get(), 1);
    dash->At<char16_t>(0) = u'-';
    ManagedArray* nameParts = StringOperations::Split(get_gameObject()->get_name(), dash);
    // A name without "-" comes back as a single part and stops here, before index 1 is read.
    if (nameParts->length < 2)
        ScriptSupport::RaiseIndexOutOfRange();
    ManagedString* idText = nameParts->At<ManagedString*>(1);
    achievementId = System::Int32Operations::Parse(idText);
    // The key is built from the digits as written, not from the parsed number: "Row-07" gives id 7
    // but a key that ends in "07".
    textKey = StringOperations::Concat(Text(GameNames::AchievementTextKeyPrefix), idText);

    // Must come before the flags are read, or an achievement earned since the last run would be
    // shown as locked and its object destroyed. If the checker has already completed, the call
    // returns at once.
    ManagedNonNull(checker)->Init();
    unlockFlags = ManagedNonNull(progress)->GetUnlockFlags();
    ManagedArray* flags = ManagedNonNull(unlockFlags->Flags);
    // Guards the read of the flag below; with 36 flags, id 35 passes and id 36 raises.
    if (achievementId < 0 || achievementId >= flags->length)
        ScriptSupport::RaiseIndexOutOfRange();

    ManagedArray* separators = NewManagedArray(ManagedClassOf<ManagedString>::Get(), 1);
    separators->At<ManagedString*>(0) = separator;
    // Kept as a lambda so that the text is looked up and split only in the branches that show it;
    // most locked rows never need it.
    auto keyedParts = [&] { return StringOperations::SplitAtStrings(texts->GetNodeText(textKey), separators, 0); };
    // The return in this branch keeps the object alive, since RemoveSelf at the end is for locked
    // rows only.
    if (flags->At<bool>(achievementId))
    {
        ManagedArray* parts = keyedParts();
        ManagedNonNull(screen)->SetEntry(PartOrEmpty(parts, 0), PartOrEmpty(parts, 1), achievementId);
        return;
    }
    ManagedString* title = lockedTitle;
    ManagedString* description = lockedDescription;
    if (achievementId == EntriesTier2Id)
    {
        title = ManagedNonNull(table)->CollectAllTitle;
        description = PartOrEmpty(keyedParts(), 1);
    }
    else if (achievementId == AllCollectedId)
        title = ManagedNonNull(table)->CollectAllTitle;
    ManagedNonNull(screen)->SetEntry(title, description, achievementId);
    RemoveSelf();
}

void AchievementNotices::RemoveSelf()
{
    ZelkoEngine::Object::Destroy(get_gameObject(), 0.0f);
}

// The constructor is registered through the NAMED form because ".ctor", the runtime's name for it,
// is not a valid C++ identifier.
ZELKO_BEGIN_MANAGED_CLASS(AchievementNotices, GAME_ASSEMBLY, "", "AchievementNotices", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(achievementId, kManagedFieldPrivate)
    ZELKO_FIELD(textKey, kManagedFieldPrivate)
    ZELKO_FIELD(extraReference, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(table, kManagedFieldPrivate)
    ZELKO_FIELD(checker, kManagedFieldPrivate)
    ZELKO_FIELD(screen, kManagedFieldPrivate)
    ZELKO_FIELD(unlockFlags, kManagedFieldPrivate)
    ZELKO_FIELD(separator, kManagedFieldPrivate)
    ZELKO_FIELD(lockedTitle, kManagedFieldPrivate)
    ZELKO_FIELD(lockedDescription, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(RemoveSelf, kManagedMethodPublic)
    ZELKO_METHOD(HasGoalsTier1, kManagedMethodPublic | kManagedMethodStatic)
    ZELKO_METHOD(HasGoalsTier2, kManagedMethodPublic | kManagedMethodStatic)
    ZELKO_METHOD(HasFirstWin, kManagedMethodPublic | kManagedMethodStatic)
    ZELKO_METHOD(HasCollectTier1, kManagedMethodPublic | kManagedMethodStatic)
    ZELKO_METHOD(HasCollectTier2, kManagedMethodPublic | kManagedMethodStatic)
    ZELKO_METHOD(HasEntriesTier1, kManagedMethodPublic | kManagedMethodStatic)
    ZELKO_METHOD(HasEntriesTier2, kManagedMethodPublic | kManagedMethodStatic)
    ZELKO_METHOD(WorldAchievementId, kManagedMethodPublic | kManagedMethodStatic)
ZELKO_END_MANAGED_CLASS()
