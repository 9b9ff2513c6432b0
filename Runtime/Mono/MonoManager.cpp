#include "Runtime/Mono/MonoManager.h"
#include "Runtime/BaseClasses/GameManager.h"

GameManager* GetMonoManager()
{
    return GetManagerFromTable(kMonoManagerSlot);
}
