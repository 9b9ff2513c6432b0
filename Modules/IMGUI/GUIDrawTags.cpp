#include "Modules/IMGUI/GUIDrawTags.h"

namespace
{
GUIDrawTag s_Tag;
GUIDrawTagObserver s_Observer = nullptr;
void* s_ObserverData = nullptr;

void TagChanged()
{
    if (s_Observer != nullptr)
        s_Observer(s_Tag, s_ObserverData);
}
}

void SetGUIDrawTagObserver(GUIDrawTagObserver observer, void* userData)
{
    s_Observer = observer;
    s_ObserverData = userData;
}

const GUIDrawTag& GetGUIDrawTag()
{
    return s_Tag;
}

GUIDrawerScope::GUIDrawerScope(int32_t instanceID)
    : m_Previous(s_Tag.drawerInstanceID)
{
    s_Tag.drawerInstanceID = instanceID;
    s_Tag.styleText = false;
    TagChanged();
}

GUIDrawerScope::~GUIDrawerScope()
{
    s_Tag.drawerInstanceID = m_Previous;
    s_Tag.styleText = false;
    TagChanged();
}

void BeginGUIStyleTextTag(const Rectf& contentRect)
{
    s_Tag.styleText = true;
    s_Tag.textRect = contentRect;
    TagChanged();
}

void EndGUIStyleTextTag()
{
    s_Tag.styleText = false;
    TagChanged();
}
