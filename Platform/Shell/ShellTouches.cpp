/*
 * Holds the main view and two touch sources as process statics and turns each touch change into a
 * batch. Apply finds or makes the touch, updates it, fills the batch and only then forgets an
 * ended touch. A clean-up registered at static initialisation empties both sources and resets the
 * view.
 */
#include "Platform/Shell/ShellTouches.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
ShellView s_MainView;
ShellTouchSource s_ScriptedTouches;
ShellTouchSource s_WindowTouches;
void ForgetTouches(void*)
{
    s_ScriptedTouches.Clear();
    s_WindowTouches.Clear();
    // Only the values go back to their defaults; the view's address, which touches hold, stays
    // valid.
    s_MainView = ShellView();
}
InitCleanupRegistry::Node s_TouchesNode;
RegisterInitCleanup s_TouchesRegistration(s_TouchesNode, nullptr, &ForgetTouches, 0);
}

ShellView& GetShellMainView()
{
    return s_MainView;
}

ShellTouchSource& GetScriptedTouchSource()
{
    return s_ScriptedTouches;
}

ShellTouchSource& GetWindowTouchSource()
{
    return s_WindowTouches;
}

void ShellTouch::LocationInView(const ShellView* in, float out[2]) const
{
    out[0] = location[0] - (in != nullptr ? in->originX : 0.0f);
    out[1] = location[1] - (in != nullptr ? in->originY : 0.0f);
}

void ShellTouch::PreviousLocationInView(const ShellView* in, float out[2]) const
{
    out[0] = previousLocation[0] - (in != nullptr ? in->originX : 0.0f);
    out[1] = previousLocation[1] - (in != nullptr ? in->originY : 0.0f);
}

const ShellTouchSource::Batch& ShellTouchSource::Apply(int64_t identity, int32_t phase, float x, float y, int32_t tapCount, double timestamp)
{
    // An unknown identity gets an empty entry here, which the branch below fills.
    ShellTouchRef& slot = m_Down[identity];
    if (!slot || phase == kShellTouchBegan)
    {
        // A began touch is a new finger even when the identity was still down.
        slot = std::make_shared<ShellTouch>();
        slot->view = &GetShellMainView();
        // Both locations are set, so the copy to previousLocation below shows no movement for a
        // new touch.
        slot->location[0] = slot->previousLocation[0] = x;
        slot->location[1] = slot->previousLocation[1] = y;
        slot->tapCount = 1;
    }
    ShellTouch& touch = *slot;
    touch.previousLocation[0] = touch.location[0];
    touch.previousLocation[1] = touch.location[1];
    touch.location[0] = x;
    touch.location[1] = y;
    touch.phase = phase;
    touch.timestamp = timestamp;
    if (tapCount > 0)
        touch.tapCount = tapCount;
    m_Batch.changed.assign(1, slot);
    m_Batch.all.clear();
    for (const auto& entry : m_Down)
        m_Batch.all.push_back(entry.second);
    // Erased after the batch is filled: the batch's references keep the ended touch alive until
    // the next call.
    if (phase == kShellTouchEnded || phase == kShellTouchCancelled)
        m_Down.erase(identity);
    return m_Batch;
}

void ShellTouchSource::Clear()
{
    // The swap frees the bucket array too, which clear() may keep.
    std::unordered_map<int64_t, ShellTouchRef>().swap(m_Down);
    m_Batch = Batch();
}
