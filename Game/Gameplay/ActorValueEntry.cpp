/*
 * Registers a two-field row, an actor paired with an integer, with the managed runtime, so that
 * the rows a behaviour keeps in an array have a type the engine knows; no other logic runs here.
 */
#include "Game/Gameplay/ActorValueEntry.h"
#include "Game/Gameplay/ActorAimEntry.h"
#include "Game/Gameplay/ActorAimSetup.h"
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/ActorOutfit.h"
#include "Game/Gameplay/ActorSetup.h"
#include "Game/Gameplay/ActorSkin.h"
#include "Game/Gameplay/ActorTypeSetup.h"
#include "Game/Gameplay/ActorWalkSetup.h"
#include "Game/Gameplay/AlertZone.h"
#include "Game/Gameplay/BallChaser.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/HomeZone.h"
#include "Game/Gameplay/OutfitMaterials.h"
#include "Game/Gameplay/ThemeAssets.h"
#include "Game/Gameplay/ThemeCatalog.h"
#include "Game/Gameplay/ThemeEntry.h"
#include "Game/Gameplay/ThemeEntryList.h"
#include "Game/Gameplay/WorldThemeItem.h"
#include "Game/Gameplay/WorldThemeItemList.h"
#include "Game/Gameplay/WorldThemeTable.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;

// Rows derive from ManagedObject and not from a behaviour, so they get no start or update message
// and the holder of the array must act on them. A field added to the struct needs its own line
// here.
ZELKO_BEGIN_MANAGED_CLASS(ActorValueEntry, GAME_ASSEMBLY, "", "ActorValueEntry", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(actor, kManagedFieldPublic)
    ZELKO_FIELD(value, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
