#pragma once
// WallBuilder places the level's walls at start: one copy of the segment prefab under its own
// object for every segment element of the line list (XML; the element may stand at any depth),
// stretched to the line's plan length (+0.5 for the corners), given the wall height and turned a
// quarter for lines along plan y. A bad value stops the build at its element with the parse
// error; the pieces placed before stay. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
struct TextAsset;
}

struct WallBuilder : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::TextAsset* lineData;
    ZelkoEngine::GameObject* segmentPrefab;
    float scale;
    float height;

    void Ctor();
    void Start();
    void Update() {}
    ZELKO_MANAGED_CLASS();
};
