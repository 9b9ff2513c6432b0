#pragma once
// The base of the screen-space GUI elements (GUI textures and GUI texts). While an element is
// enabled and active it is in the process-wide element registry; the registry applies the queued
// additions and removals when a camera renders its GUI layer, so renders and hit tests in between
// see the set of the last render. Main thread only.
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class GUIElement : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)
public:
    GUIElement(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Draws the element for a camera whose pixel viewport is cameraRect.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The element's rectangle in screen pixels (y up) for that camera.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Whether point lies in the screen rect: left and bottom edges inside, right and top outside.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);

    void AddToManager() override;
    void RemoveFromManager() override;
};
