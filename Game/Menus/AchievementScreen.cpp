/*
 * Stores achievement texts in two parallel arrays indexed by achievement id; SetEntry is the only
 * writer here and creates the arrays when first called.
 */
#include "Game/Menus/AchievementScreen.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

#define GAME_ASSEMBLY "Assembly-CSharp.dll"

namespace
{
ManagedArrayOf<ManagedString*>* NewTexts()
{
    return static_cast<ManagedArrayOf<ManagedString*>*>(NewManagedArray(ManagedClassOf<ManagedString>::Get(), AchievementScreen::kEntryCount));
}
}

// Start makes no arrays, so each call checks for them first and callers need no set order.
void AchievementScreen::SetEntry(ManagedString* title, ManagedString* description, int32_t id)
{
    if (entryTitles == nullptr)
        entryTitles = NewTexts();
    if (entryDescriptions == nullptr)
        entryDescriptions = NewTexts();
    // Tested before either store, so title and description are replaced together or not at all: id
    // 35 is the last accepted, 36 raises.
    if (id < 0 || id >= entryTitles->length || id >= entryDescriptions->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    entryTitles->At<ManagedString*>(id) = title;
    entryDescriptions->At<ManagedString*>(id) = description;
}

ZELKO_BEGIN_MANAGED_CLASS(AchievementScreen, GAME_ASSEMBLY, "", "AchievementScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entryTitles, kManagedFieldPrivate)
    ZELKO_FIELD(entryDescriptions, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SetEntry, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
