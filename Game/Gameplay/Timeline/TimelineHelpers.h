/*
 * Holds the macro that writes the managed registration of one idle behaviour;
 * MessageTimelineSupport.cpp hands it to ZELKO_IDLE_BEHAVIOURS, which applies it to every name in
 * its list.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ZelkoEngine;

// #NAME turns the class name into the text it is registered under, so renaming a class also
// changes its managed name. NAME must have Ctor, Start and Update, as the header's declaration
// macro provides.
#define ZELKO_IDLE_BEHAVIOUR_CLASS(NAME)                                                                             \
    ZELKO_BEGIN_MANAGED_CLASS(NAME, GAME_ASSEMBLY, "", #NAME, ZelkoEngine::MonoBehaviour)                           \
        ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)                  \
        ZELKO_METHOD(Start, kManagedMethodPrivate)                                                                  \
        ZELKO_METHOD(Update, kManagedMethodPrivate)                                                                 \
    ZELKO_END_MANAGED_CLASS()
