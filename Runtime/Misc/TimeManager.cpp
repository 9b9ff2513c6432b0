#include "Runtime/Misc/TimeManager.h"

RTTI TimeManager::s_TypeRecord;

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerFromTable(kTimeManagerSlot));
}

void TimeManager::RegisterClass()
{
    RegisterObjectClassOf<TimeManager>("TimeManager", "", "Core", 5, kClassFlagNone);
}
