#include "Runtime/Misc/Tests/PlayerLoopTestSupport.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
const double kVirtualClockStart = 100.0;
}

double VirtualClockTimeManager::s_Now = kVirtualClockStart;

VirtualClockTimeManager::VirtualClockTimeManager()
    : m_Time(CreateObject<TimeManager>()), m_Previous(GetManagerFromTable(kTimeManagerSlot))
{
    // Every manager's clock starts at the same time: no test sees where another left it, and
    // differences of its times round the same way in any order.
    s_Now = kVirtualClockStart;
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
