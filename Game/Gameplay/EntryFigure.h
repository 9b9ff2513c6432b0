#pragma once
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameRoutine.h"

// The figure of an entry's prop: shown with the entry's kind.
struct EntryFigure : ZelkoEngine::MonoBehaviour
{
    bool figureEnabled;
    int32_t kind;
    ZELKO_MANAGED_CLASS();
};
