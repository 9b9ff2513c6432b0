#pragma once
// What a test may learn of the GUI's draws that the device cannot tell it: which behaviour's GUI
// code issued them (the owner's for a window's function) and, for a style's text, the content
// rect the style laid it out in. An observer, when one is set, hears the tag whenever it changes:
// as a behaviour's GUI code begins and ends, just before a style draws its text and just after.
// Without an observer (the player's case) a change costs one test of a pointer. Main thread.
#include <cstdint>
#include "Runtime/Math/Rect.h"

struct GUIDrawTag
{
    // The instance ID of the behaviour whose GUI code runs; 0 outside any.
    int32_t drawerInstanceID = 0;
    // Set while a style draws its text: the text's content rect, in the coordinates of the clip
    // area it is drawn in (the units the text's layout measures in).
    bool styleText = false;
    Rectf textRect = {0, 0, 0, 0};
};

typedef void (*GUIDrawTagObserver)(const GUIDrawTag& tag, void* userData);

// Null stops the observing. One observer at a time: a second replaces the first.
void SetGUIDrawTagObserver(GUIDrawTagObserver observer, void* userData);
const GUIDrawTag& GetGUIDrawTag();

// Around one behaviour's (or window's) GUI code: the drawer is the instance ID until the scope
// ends, then the one before it again.
class GUIDrawerScope
{
public:
    explicit GUIDrawerScope(int32_t instanceID);
    ~GUIDrawerScope();
    GUIDrawerScope(const GUIDrawerScope&) = delete;
    GUIDrawerScope& operator=(const GUIDrawerScope&) = delete;

private:
    int32_t m_Previous;
};

// Around a style's text draw.
void BeginGUIStyleTextTag(const Rectf& contentRect);
void EndGUIStyleTextTag();
