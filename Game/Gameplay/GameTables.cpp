/*
 * Serves fixed text tables by index, finds theme entries by id and switches a theme panel on and
 * off. Both text tables go through the shared Entry helper, which checks the index and makes the
 * managed string. The enum and class tables register these types with the managed runtime.
 * ThemeList hides its panel at start, and Show and Hide then change it on request.
 */
#include "Game/Gameplay/GameTables.h"
#include <cstring>
#include "Game/Gameplay/ThemeAssets.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

namespace
{
// Position is the contract: callers pass a plain index, so reordering entries changes which scene
// they get. Keep the entry count equal to kCount, because a shorter list would leave null pointers
// for strlen in Entry.
constexpr const char* kSceneNames[SceneNameTable::kCount] = {
    GameNames::SceneNames::Entry0, GameNames::SceneNames::Entry1, GameNames::SceneNames::Entry2,
    GameNames::SceneNames::Entry3, GameNames::SceneNames::Entry4, GameNames::SceneNames::Entry5,
    GameNames::SceneNames::Entry6, GameNames::SceneNames::Entry7, GameNames::SceneNames::Entry8,
    GameNames::SceneNames::Entry9, GameNames::SceneNames::Entry10, GameNames::SceneNames::Entry11,
    GameNames::SceneNames::Entry12, GameNames::SceneNames::Entry13};

// The index is the text slot: 0 gives "Player" and 2 gives "Classic". A new slot needs its default
// at the same position and a matching kCount.
constexpr const char* kTextSlotDefaults[TextSlotDefaults::kCount] = {"Player", "Ball", "Classic", "Easy", "On"};

// Builds a new managed string on each call, so two requests for one index do not return the same
// object.
ManagedString* Entry(const char* const* table, int32_t count, int32_t index)
{
    // Raises what a managed array would raise for a bad index; the check must come before the
    // table is read.
    if (index < 0 || index >= count)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return NewManagedString(table[index], std::strlen(table[index]));
}
}

ManagedString* SceneNameTable::Get(int32_t index)
{
    return Entry(kSceneNames, kCount, index);
}

ManagedString* TextSlotDefaults::Get(int32_t index)
{
    return Entry(kTextSlotDefaults, kCount, index);
}

// Returns the first match. For ids 5, 7, 7, asking for 7 gives 1.
int32_t ThemeList::IndexOfId(ThemeEntryList* list, int32_t id)
{
    if (list == nullptr)
        RaiseManagedNullReference();
    for (int32_t i = 0; i < list->m_Size; ++i)
    {
        const ThemeEntry* entry = list->m_Items->At<ThemeEntry*>(i);
        if (entry == nullptr)
            RaiseManagedNullReference();
        if (entry->Id == id)
            return i;
    }
    // An unknown id falls back to the first position, so 0 does not prove a match. An empty list
    // also gives 0, where no entry exists, so callers must check the size before using the index.
    return 0;
}

// Names and constants are paired by hand in both enum tables; a constant added to the header also
// needs a line here to be registered.
ZELKO_BEGIN_MANAGED_ENUM(NamedFlagId, GAME_ASSEMBLY, "", "NamedFlagId")
    ZELKO_ENUM_VALUE("Classic", NamedFlagId::Classic)
    ZELKO_ENUM_VALUE("Stone", NamedFlagId::Stone)
    ZELKO_ENUM_VALUE("Wood", NamedFlagId::Wood)
    ZELKO_ENUM_VALUE("Glass", NamedFlagId::Glass)
    ZELKO_ENUM_VALUE("Metal", NamedFlagId::Metal)
    ZELKO_ENUM_VALUE("Ice", NamedFlagId::Ice)
    ZELKO_ENUM_VALUE("Lava", NamedFlagId::Lava)
    ZELKO_ENUM_VALUE("Gold", NamedFlagId::Gold)
    ZELKO_ENUM_VALUE("Crystal", NamedFlagId::Crystal)
    ZELKO_ENUM_VALUE("Marble", NamedFlagId::Marble)
    ZELKO_ENUM_VALUE("Star", NamedFlagId::Star)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(OnceFlagId, GAME_ASSEMBLY, "", "OnceFlagId")
    ZELKO_ENUM_VALUE("RewardShown", OnceFlagId::RewardShown)
    ZELKO_ENUM_VALUE("FirstHintShown", OnceFlagId::FirstHintShown)
    ZELKO_ENUM_VALUE("ShopHintShown", OnceFlagId::ShopHintShown)
    ZELKO_ENUM_VALUE("WorldBonus1", OnceFlagId::WorldBonus1)
    ZELKO_ENUM_VALUE("WorldBonus2", OnceFlagId::WorldBonus2)
    ZELKO_ENUM_VALUE("WorldBonus3", OnceFlagId::WorldBonus3)
    ZELKO_ENUM_VALUE("WorldBonus4", OnceFlagId::WorldBonus4)
    ZELKO_ENUM_VALUE("WorldBonus5", OnceFlagId::WorldBonus5)
    ZELKO_ENUM_VALUE("WorldBonus6", OnceFlagId::WorldBonus6)
    ZELKO_ENUM_VALUE("WorldBonus7", OnceFlagId::WorldBonus7)
    ZELKO_ENUM_VALUE("MapHintShown", OnceFlagId::MapHintShown)
    ZELKO_ENUM_VALUE("ProfileHintShown", OnceFlagId::ProfileHintShown)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SceneNameTable, GAME_ASSEMBLY, "", "SceneNameTable", ManagedObject)
    ZELKO_METHOD(Get, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TextSlotDefaults, GAME_ASSEMBLY, "", "TextSlotDefaults", ManagedObject)
    ZELKO_METHOD(Get, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

void ThemeList::Start()
{
    // Scenes that place the list without a panel have nothing to hide.
    if (ZelkoEngine::Object::op_Implicit(panel))
        panel->SetActive(false);
}

// Unlike Start, Show and Hide require the panel and raise NullReferenceException when it is
// missing or destroyed.
void ThemeList::Show()
{
    if (!ZelkoEngine::Object::op_Implicit(panel))
        RaiseManagedNullReference();
    panel->SetActive(true);
}

void ThemeList::Hide()
{
    if (!ZelkoEngine::Object::op_Implicit(panel))
        RaiseManagedNullReference();
    panel->SetActive(false);
}

ZELKO_BEGIN_MANAGED_CLASS(ThemeList, GAME_ASSEMBLY, "", "ThemeList", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(panel, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(EnumCount, kManagedMethodPublic)
    ZELKO_METHOD(Show, kManagedMethodPublic)
    ZELKO_METHOD(Hide, kManagedMethodPublic)
    ZELKO_METHOD(IndexOfId, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
