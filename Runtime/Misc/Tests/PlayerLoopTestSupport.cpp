#include "Runtime/Misc/Tests/PlayerLoopTestSupport.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"

double VirtualClockTimeManager::s_Now = 100.0;

VirtualClockTimeManager::VirtualClockTimeManager()
    : m_Time(CreateObject<TimeManager>()), m_Previous(GetManagerFromTable(kTimeManagerSlot))
{
    m_Time->Reset();
    m_Time->SetTimeSource(&VirtualClockTimeManager::Now);
    m_Time->RestartClocks();
    SetManagerInTable(kTimeManagerSlot, m_Time);
}

VirtualClockTimeManager::~VirtualClockTimeManager()
{
    SetManagerInTable(kTimeManagerSlot, m_Previous);
    DeleteObject(m_Time);
}
