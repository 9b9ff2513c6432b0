/*
 * Shows a count by using it as an index into an array of materials, and hides the display by
 * deactivating its whole game object. ShowCount activates the object again, so it can follow Hide
 * directly. The component keeps no record of the count it shows.
 */
#include "Game/Gameplay/ItemsDisplay.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelIdTable.h"
#include "Game/Gameplay/LevelItemsPad.h"
#include "Game/Gameplay/LevelPad.h"
#include "Game/Gameplay/Pad.h"
#include "Game/Gameplay/PropSupport.h"
#include "Game/Gameplay/RatingDisplay.h"
#include "Game/Gameplay/SelectionPadsHelpers.h"
#include "Game/Gameplay/VisualEffects.h"
#include "Game/Gameplay/WorldPad.h"
#include "Game/Menus/LevelItemCard.h"
#include "Game/Menus/WorldEntryCard.h"
#include "Game/Menus/LevelSelectScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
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
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace SelectionPadsHelpers;

// The count is the index itself, with no offset: an array of four materials accepts 0 to 3, and
// its first entry stands for a count of 0.
void ItemsDisplay::ShowCount(int32_t count)
{
    // Checked before anything changes, so a count outside the array raises and leaves the display
    // as it was, hidden or shown.
    if (count < 0 || count >= Needed(countMaterials)->length)
        RaiseIndex();
    // Undoes an earlier Hide; without it a new material would be set on an object that stays
    // inactive.
    get_gameObject()->SetActive(true);
    ShowOnlyMaterial(this, countMaterials->At<Material*>(count));
}

// Leaves the material alone, and calling it on a hidden display changes nothing.
void ItemsDisplay::Hide()
{
    get_gameObject()->SetActive(false);
}

ZELKO_BEGIN_MANAGED_CLASS(ItemsDisplay, GAME_ASSEMBLY, "", "ItemsDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(countMaterials, kManagedFieldPublic)
    ZELKO_METHOD(ShowCount, kManagedMethodPublic)
    ZELKO_METHOD(Hide, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
