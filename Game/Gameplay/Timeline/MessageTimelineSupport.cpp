/*
 * Expands the list of idle behaviours with the registration macro, giving each class declared in
 * the header its managed class definition.
 */
#include "Game/Gameplay/Timeline/MessageTimelineSupport.h"
#include "Game/Gameplay/Timeline/TimelineHelpers.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ZelkoEngine;

ZELKO_IDLE_BEHAVIOURS(ZELKO_IDLE_BEHAVIOUR_CLASS)
