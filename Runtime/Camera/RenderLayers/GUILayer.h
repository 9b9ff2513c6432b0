#pragma once
// The camera component that draws the screen-space GUI elements after its camera and finds the
// element under a screen point; and the element registry they share: an ordered set of element
// instance IDs (nodes from a fixed-size pool) and a queue of pending additions and removals that
// keeps at most the latest change per element, applied at each render. The registry lives from the
// layer class's initialization to its cleanup. Main thread only.
#include <cstddef>
#include <cstdint>
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class GUIElement;

class GUILayer : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
public:
    GUILayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // The front-most element (largest local z, then lowest instance ID) under a screen point
    // among the last render's set, for the camera of this layer's game object; never one on
    // layer 2; null outside the camera's viewport or without a camera.
    GUIElement* HitTest(const Vector2f& screenPoint);

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void InitializeClass();
    static void CleanupClass();
};

// Applies the pending changes, then renders every registered element whose layer is in the
// culling mask, lowest local z first, for a camera whose pixel viewport is cameraRect.
void RenderGUIElementsForCamera(GUILayer& layer, uint32_t cullingMask, const Rectf& cameraRect);

// The registry's queue and set, for the elements' enable and disable and for tests.
void QueueGUIElementChange(int32_t instanceID, bool add);
size_t GetPendingGUIElementChangeCount();
size_t GetRegisteredGUIElementCount();
