#pragma once
// WallBuilder places the level's walls at start: one copy of the segment prefab under its own
// object for every segment element of the line list (XML; the element may stand at any depth),
// stretched to the line's plan length (+0.5 for the corners), given the wall height and turned a
// quarter for lines along plan y. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/Walls/WallLine.h"
#include "Game/Gameplay/Walls/WallSegmentPlacement.h"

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

    // Hands each segment element of the line list to each(context, line), in document order. Text
    // that is no XML raises XmlException where the reader finds the fault; a missing attribute
    // raises ArgumentNullException, a value that is no number FormatException and one beyond the
    // float range OverflowException. The lines before the fault have been handed over.
    static void ReadLines(ManagedString* text, void (*each)(void* context, const WallLine& line), void* context);
    static WallSegmentPlacement PlacementFor(const WallLine& line, float scale, float height);
    ZELKO_MANAGED_CLASS();
};
