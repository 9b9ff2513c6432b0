/*
 * Edits one shared tag in place and passes it by reference to the observer after each change is
 * complete.
 */
#include "Modules/IMGUI/GUIDrawTags.h"

namespace
{
GUIDrawTag s_DrawTag;
GUIDrawTagObserver s_DrawTagObserver = nullptr;
void* s_DrawTagObserverData = nullptr;

void DrawTagChanged()
{
    if (s_DrawTagObserver != nullptr)
        s_DrawTagObserver(s_DrawTag, s_DrawTagObserverData);
}
}

void SetGUIDrawTagObserver(GUIDrawTagObserver observer, void* userData)
{
    // The new observer is not called here; it first hears the next change.
    s_DrawTagObserver = observer;
    s_DrawTagObserverData = userData;
}

const GUIDrawTag& GetGUIDrawTag()
{
    return s_DrawTag;
}

// Scopes must end in reverse order: 7 opened inside 3 restores 3, then 0.
GUIDrawerScope::GUIDrawerScope(int32_t instanceID)
    : m_Previous(s_DrawTag.drawerInstanceID)
{
    s_DrawTag.drawerInstanceID = instanceID;
    s_DrawTag.styleText = false;
    DrawTagChanged();
}

GUIDrawerScope::~GUIDrawerScope()
{
    s_DrawTag.drawerInstanceID = m_Previous;
    s_DrawTag.styleText = false;
    DrawTagChanged();
}

void BeginGUIStyleTextTag(const Rectf& contentRect)
{
    s_DrawTag.styleText = true;
    s_DrawTag.textRect = contentRect;
    DrawTagChanged();
}

void EndGUIStyleTextTag()
{
    // textRect keeps its old value, so it counts only while styleText is true.
    s_DrawTag.styleText = false;
    DrawTagChanged();
}
