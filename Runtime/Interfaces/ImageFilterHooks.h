#pragma once
// How the scripting bridge hands a script's "OnRenderImage" filter to the camera of the script's
// game object: the camera module installs both functions at its class initialisation (null until
// then, and the bridge then registers nothing). orderClass 0 runs after the opaque geometry, 1
// with the ordinary effects, 2 after the resolution scale. Main thread only.
#include <cstdint>

class Object;

struct ImageFilterHooks
{
    void (*add)(Object& component, const void* callback, bool transformsToLDR, int32_t orderClass) = nullptr;
    void (*remove)(Object& component, const void* callback) = nullptr;
};
ImageFilterHooks& GetImageFilterHooks();

class BehaviourListNode;

// How the scripting bridge links an enabled script that has "OnRenderObject" into the render
// manager's list: the camera module installs the function at its class initialisation (null until
// then, and nothing is linked). A script leaves the list by unlinking its node when it is disabled
// or destroyed. Main thread only.
struct RenderObjectHooks
{
    void (*add)(BehaviourListNode& node) = nullptr;
};
RenderObjectHooks& GetRenderObjectHooks();
