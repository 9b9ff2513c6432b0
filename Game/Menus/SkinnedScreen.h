#pragma once
// SkinnedScreen holds what a screen picks its look from by device class: four skins and four sets
// of rectangle descriptors, one of each per class, and the set in use, which the screen's layout
// step fills from the class's set. A screen takes it as a second base beside its behaviour and
// still registers the fields itself (SkinLayoutFields.h and its neighbours), so that their place
// among the screen's own stored fields stays what the data holds. Main thread.
#include "Platform/ManagedRuntime/ManagedObject.h"

namespace ZelkoEngine
{
    struct GUISkin;
}
struct GuiRectSpec;

struct SkinnedScreen
{
    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2;
    ZelkoEngine::GUISkin* skin3;
    ManagedArrayOf<GuiRectSpec*>* layout0;
    ManagedArrayOf<GuiRectSpec*>* layout1;
    ManagedArrayOf<GuiRectSpec*>* layout2;
    ManagedArrayOf<GuiRectSpec*>* layout3;
    ManagedArrayOf<GuiRectSpec*>* inUse;
};
