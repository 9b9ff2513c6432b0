/*
 * Registers EntryLabel with the managed runtime, so that its one public field, the reference to a
 * profile record, is known there by name.
 */
#include "Game/Gameplay/EntryList/EntryLabel.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ProfileRecord.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::Text;

ZELKO_BEGIN_MANAGED_CLASS(EntryLabel, GAME_ASSEMBLY, "", "EntryLabel", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entry, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
