/*
 * Saves the global screen size, main view and system flag before overwriting them, sends each
 * change through the scripted source into UpdateTouchesFromEvent, and restores the three after
 * emptying the tables.
 */
#include "PlatformDependent/dEviruVuzido/Tests/Support/ScriptedTouches.h"
#include "Classes/ZelkoShellStartup.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"

ScriptedTouches::ScriptedTouches(int width, int height)
    : m_PreviousView(GetShellMainView()), m_PreviousWidth(ScreenManager::Instance().GetWidth()),
      m_PreviousHeight(ScreenManager::Instance().GetHeight()), m_Height(height), m_PreviousSystemFlag(g_ZelkoSystemAtLeast9_0)
{
    ScreenManager::Instance().SetRenderingSize(width, height);
    ShellView& view = GetShellMainView();
    view = ShellView();
    view.width = float(width);
    view.height = float(height);
    // Touch types are read as on a current system.
    g_ZelkoSystemAtLeast9_0 = true;
    // InitPlatformInput resets the tables itself but is called only when the legacy touches are
    // off; the reset below covers the other case.
    if (!IsLegacyTouchInputEnabled())
        InitPlatformInput();
    ResetInputFrame();
}

ScriptedTouches::~ScriptedTouches()
{
    m_Source.Clear();
    ResetInputFrame();
    GetShellMainView() = m_PreviousView;
    ScreenManager::Instance().SetRenderingSize(m_PreviousWidth, m_PreviousHeight);
    g_ZelkoSystemAtLeast9_0 = m_PreviousSystemFlag;
}

void ScriptedTouches::Change(long long identity, int phase, float x, float y, int taps, double time, int type)
{
    // The view's y runs down, so y = 20 on a height of 256 goes in as 236, and ViewPointToScreen
    // turns it back into 20.
    const ShellTouchSource::Batch& batch = m_Source.Apply(identity, phase, x, float(m_Height) - y, taps, time);
    batch.changed[0]->type = type;
    UpdateTouchesFromEvent(batch.changed, batch.all);
}

Touch ScriptedTouches::Get(unsigned index) const
{
    Touch touch = {};
    GetTouch(index, &touch);
    return touch;
}
