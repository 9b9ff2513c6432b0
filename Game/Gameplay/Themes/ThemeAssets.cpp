/*
 * Resolves two theme entries, the player's selected one and the current world's, and serves their
 * colours, textures and materials from copies kept in the component. Start or the first getter,
 * whichever runs earlier, triggers Refresh, which walks from the scene registry to the catalogue,
 * the settings and the world table. The loaded flag guards that work, so later reads cost one test
 * and keep the same values until Refresh is called again. The entry count is the exception: it
 * needs only the catalogue's list and can be asked before a load.
 */
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Gameplay/Themes/ThemesHelpers.h"
#include "Game/Gameplay/Themes/ThemeCatalog.h"
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Gameplay/Themes/WorldThemeItem.h"
#include "Game/Gameplay/Themes/WorldThemeTable.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SettingsRecord.h"

using namespace ScriptSupport;

// Another script may have called a getter before this runs; the flag then keeps the lookup from
// being repeated.
void ThemeAssets::Start()
{
    if (!loaded)
        Refresh();
}

// Does not test loaded itself, so a direct call always resolves again; this is how a changed theme
// setting or world number reaches the cached values.
void ThemeAssets::Refresh()
{
    registry = FindRegistry();
    // Needed checks registry here, which is why the later lines use it directly; keep this
    // statement ahead of them.
    progress = ComponentOf<ProgressFacade>(Needed(registry)->GetProgressObject());
    entries = Needed(ComponentOf<ThemeCatalog>(registry->GetThemeListObject()))->entries;
    settings = Needed(progress)->GetSettings();
    const int32_t themeId = Needed(settings)->ThemeIndex;
    // The parentheses of the call protect its comma, so the macro sees a single ENTRY argument.
    // The id is turned into a list position first, since ids need not equal positions.
    ZELKO_COPY_THEME_SET(selected, ManagedListGet(entries, ThemeList::IndexOfId(entries, themeId)));

    WorldThemeTable* table = ComponentOf<WorldThemeTable>(registry->GetThemeSecondObject());
    const int32_t world = registry->GetWorldNumber();
    // World numbers count from 1 and the list from 0: world 1 reads item 0, world 4 reads item 3.
    WorldThemeItem* item = Needed(ManagedListGet(Needed(table)->items, world - 1));
    // The world never dresses the other side in the player's own theme.
    const int32_t worldThemeId = item->ThemeId == themeId ? item->AlternativeThemeId : item->ThemeId;
    // With ThemeId 3 and AlternativeThemeId 5, a player on theme 3 gets 5 here and a player on
    // theme 4 gets 3. The prefix world is only pasted into member names such as worldColor, so the
    // local variable world is not involved.
    ZELKO_COPY_THEME_SET(world, ManagedListGet(entries, ThemeList::IndexOfId(entries, worldThemeId)));
    // Set last, so a first load that raises part way leaves the flag false and the copies are not
    // taken as complete.
    loaded = true;
}

// Generates one getter per cached member: load if needed, then return the member. Both sets are
// filled by the same Refresh, so whichever getter comes first pays for all of them.
#define ZELKO_THEME_GETTER(TYPE, NAME, FIELD)                                                                        \
    TYPE ThemeAssets::NAME()                                                                                         \
    {                                                                                                                \
        if (!loaded)                                                                                                 \
            Refresh();                                                                                               \
        return FIELD;                                                                                                \
    }

// The type is written with its ThemeAssets qualifier because a leading return type is looked up
// outside the class scope.
ZELKO_THEME_GETTER(ThemeAssets::Color, GetColor, selectedColor)

ZELKO_THEME_GETTER(ThemeAssets::Color, GetWorldColor, worldColor)

ZELKO_THEME_GETTER(ThemeAssets::Texture*, GetTexture1, selectedTexture1)

ZELKO_THEME_GETTER(ThemeAssets::Texture*, GetTexture2, selectedTexture2)

ZELKO_THEME_GETTER(ThemeAssets::Texture*, GetTexture3, selectedTexture3)

ZELKO_THEME_GETTER(ThemeAssets::Texture*, GetTexture4, selectedTexture4)

ZELKO_THEME_GETTER(ThemeAssets::Texture*, GetWorldTexture1, worldTexture1)

ZELKO_THEME_GETTER(ThemeAssets::Texture*, GetWorldTexture2, worldTexture2)

ZELKO_THEME_GETTER(ThemeAssets::Texture*, GetWorldTexture3, worldTexture3)

ZELKO_THEME_GETTER(ThemeAssets::Texture*, GetWorldTexture4, worldTexture4)

ZELKO_THEME_GETTER(ThemeAssets::Material*, GetMaterial1, selectedMaterial1)

ZELKO_THEME_GETTER(ThemeAssets::Material*, GetMaterial2, selectedMaterial2)

ZELKO_THEME_GETTER(ThemeAssets::Material*, GetMaterial3, selectedMaterial3)

ZELKO_THEME_GETTER(ThemeAssets::Material*, GetWorldMaterial1, worldMaterial1)

ZELKO_THEME_GETTER(ThemeAssets::Material*, GetWorldMaterial2, worldMaterial2)

ZELKO_THEME_GETTER(ThemeAssets::Material*, GetWorldMaterial3, worldMaterial3)

#undef ZELKO_THEME_GETTER

ThemeAssets::Material* ThemeAssets::GetVariantMaterial(int32_t index)
{
    if (!loaded)
        Refresh();
    // No index is rejected: 1, 7 and -1 all give selectedVariantMaterial1.
    return index == 2 ? selectedVariantMaterial2 : index == 0 ? selectedVariantMaterial0 : selectedVariantMaterial1;
}

ThemeAssets::Material* ThemeAssets::GetWorldVariantMaterial(int32_t index)
{
    if (!loaded)
        Refresh();
    // Same mapping as GetVariantMaterial, over the world's set, so one index picks matching
    // variants on both sides.
    return index == 2 ? worldVariantMaterial2 : index == 0 ? worldVariantMaterial0 : worldVariantMaterial1;
}

// Returns the catalogue's own entry, not a copy. Changing it alters the shared list, while the
// values cached here stay as they were until the next Refresh.
ThemeEntry* ThemeAssets::GetEntryById(int32_t id)
{
    // Tests loaded rather than entries, because GetEntryCount may have set entries without a full
    // load.
    if (!loaded)
        Refresh();
    return ManagedListGet(entries, ThemeList::IndexOfId(entries, id));
}

int32_t ThemeAssets::GetEntryCount()
{
    // Its one caller asks right after finding the component, before any load: the catalogue is
    // looked up here then, and a scene without one has no themes.
    if (entries == nullptr)
    {
        // Each step of this lookup is tested instead of passed through Needed, so an absent object
        // gives a count of 0 rather than an error.
        SceneRegistry* found = SceneRegistry::Find();
        ThemeCatalog* catalog = nullptr;
        if (found != nullptr)
        {
            ZelkoEngine::GameObject* holder = found->GetThemeListObject();
            if (ZelkoEngine::Object::op_Implicit(holder))
                catalog = holder->GetComponent<ThemeCatalog>();
        }
        // Earlier misses leave catalog null and end up here too. Nothing is stored in that case,
        // so the next call searches again.
        if (!ZelkoEngine::Object::op_Implicit(catalog) || catalog->entries == nullptr)
            return 0;
        // Leaves loaded false on purpose of the other getters: the colours and materials are still
        // unresolved and need Refresh.
        entries = catalog->entries;
    }
    return entries->m_Size;
}

// The set macro is expanded for selected and then world, in the order the header declares them. A
// value added to the set has to be added to the header's field macro, the copy macro and this
// registration alike.
ZELKO_BEGIN_MANAGED_CLASS(ThemeAssets, GAME_ASSEMBLY, "", "ThemeAssets", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(settings, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(entries, kManagedFieldPrivate)
#define ZELKO_THEME_SET_REGISTRATION(PREFIX)                                                                         \
    ZELKO_FIELD(PREFIX##Color, kManagedFieldPrivate)                                                                 \
    ZELKO_FIELD(PREFIX##Texture1, kManagedFieldPrivate)                                                              \
    ZELKO_FIELD(PREFIX##Texture2, kManagedFieldPrivate)                                                              \
    ZELKO_FIELD(PREFIX##Texture3, kManagedFieldPrivate)                                                              \
    ZELKO_FIELD(PREFIX##Texture4, kManagedFieldPrivate)                                                              \
    ZELKO_FIELD(PREFIX##Material1, kManagedFieldPrivate)                                                             \
    ZELKO_FIELD(PREFIX##Material2, kManagedFieldPrivate)                                                             \
    ZELKO_FIELD(PREFIX##VariantMaterial2, kManagedFieldPrivate)                                                      \
    ZELKO_FIELD(PREFIX##VariantMaterial1, kManagedFieldPrivate)                                                      \
    ZELKO_FIELD(PREFIX##VariantMaterial0, kManagedFieldPrivate)                                                      \
    ZELKO_FIELD(PREFIX##Material3, kManagedFieldPrivate)
    ZELKO_THEME_SET_REGISTRATION(selected)
    ZELKO_THEME_SET_REGISTRATION(world)
#undef ZELKO_THEME_SET_REGISTRATION
    ZELKO_FIELD(loaded, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Refresh, kManagedMethodPublic)
    ZELKO_METHOD(GetColor, kManagedMethodPublic)
    ZELKO_METHOD(GetWorldColor, kManagedMethodPublic)
    ZELKO_METHOD(GetTexture1, kManagedMethodPublic)
    ZELKO_METHOD(GetTexture2, kManagedMethodPublic)
    ZELKO_METHOD(GetTexture3, kManagedMethodPublic)
    ZELKO_METHOD(GetTexture4, kManagedMethodPublic)
    ZELKO_METHOD(GetWorldTexture1, kManagedMethodPublic)
    ZELKO_METHOD(GetWorldTexture2, kManagedMethodPublic)
    ZELKO_METHOD(GetWorldTexture3, kManagedMethodPublic)
    ZELKO_METHOD(GetWorldTexture4, kManagedMethodPublic)
    ZELKO_METHOD(GetMaterial1, kManagedMethodPublic)
    ZELKO_METHOD(GetMaterial2, kManagedMethodPublic)
    ZELKO_METHOD(GetMaterial3, kManagedMethodPublic)
    ZELKO_METHOD(GetWorldMaterial1, kManagedMethodPublic)
    ZELKO_METHOD(GetWorldMaterial2, kManagedMethodPublic)
    ZELKO_METHOD(GetWorldMaterial3, kManagedMethodPublic)
    ZELKO_METHOD(GetVariantMaterial, kManagedMethodPublic)
    ZELKO_METHOD(GetWorldVariantMaterial, kManagedMethodPublic)
    ZELKO_METHOD(GetEntryById, kManagedMethodPublic)
    ZELKO_METHOD(GetEntryCount, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
