/*
 * Builds the profile view in one pass at start. The registry leads to the progress facade, which
 * supplies the settings, the counters and the unlocked count; the settings choose the figure, and
 * all three sources feed the text lines. The finished list is then handed to the display, so later
 * changes in progress do not show here.
 */
#include "Game/Gameplay/LevelProps/ProfileBadge.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/LevelHud/ProfileDisplay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/StringList.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void ProfileBadge::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = Gameplay::RequiredComponentOf<ProgressFacade>(registry->GetProgressObject());
    SettingsRecord* settings = progress->GetSettings();
    if (settings == nullptr)
        RaiseManagedNullReference();
    Transform* self = get_transform();
    // Any nonzero variant selects prefab B. The figure is created at the badge's position and
    // rotation and then parented to it, so it follows the badge when that moves.
    GameObject* figure = Object::Instantiate<GameObject>(settings->PrefabVariant != 0 ? prefabB : prefabA, self->get_position(),
                                                         self->get_rotation());
    figure->get_transform()->set_parent(self);
    auto* lines = static_cast<StringList*>(AllocateManagedObject(&StringList::s_ManagedClass));
    // The order of the additions is the order of the lines, so a new line belongs at the position
    // where it should appear.
    ManagedListAdd<ManagedString*>(lines, settings->PopupText);
    ManagedListAdd<ManagedString*>(lines, Gameplay::Text(std::to_string(progress->GetCounters()->LevelsWon).c_str()));
    // With 12 unlocked this gives 12, the separator and 36. The total is the class constant, not a
    // counted value, and has to be changed by hand if the number of unlockable entries changes.
    ManagedListAdd<ManagedString*>(lines, Gameplay::Text((std::to_string(progress->CountUnlocked()) + GameNames::EntryLabelSeparator +
                                                          std::to_string(kUnlockTotal)).c_str()));
    if (display == nullptr)
        RaiseManagedNullReference();
    // The list replaces whatever the display held before, and is assigned only when complete, so
    // the display never holds a half-filled one.
    display->lines = lines;
}

ZELKO_BEGIN_MANAGED_CLASS(ProfileBadge, GAME_ASSEMBLY, "", "ProfileBadge", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(prefabA, kManagedFieldPublic)
    ZELKO_FIELD(prefabB, kManagedFieldPublic)
    ZELKO_FIELD(display, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
