#include "Runtime/Misc/Tests/PlayerLoopTestSupport.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"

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

void VirtualClockTimeManager::RunScriptFrames(int count, double step)
{
    for (int i = 0; i < count; ++i)
    {
        Advance(step);
        m_Time->AdvanceFrame();
        // The player loop's fixed steps bring the fixed clock up to the frame clock before the
        // scripts run; calls due in both passes (a delayed destroy) count from the earlier of the
        // two, so a fixed clock left behind would make them due early. Only the clock moves here:
        // the pump runs no fixed-step script work.
        while (m_Time->TryFixedStep())
        {
        }
        GetDelayedCallManager().Update(kDelayedStartupPass);
        GetBehaviourManager().Update();
        GetDelayedCallManager().Update(kDelayedFramePass);
    }
}
