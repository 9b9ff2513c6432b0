#pragma once
// SkinnedScreen holds what a screen picks its look from by device class: four skins and four sets
// of rectangle descriptors, one of each per class, and the set in use, which the screen's layout
// step fills from the class's set. A screen takes it as a second base beside its behaviour and
// still registers the nine fields itself, as its own, at their place among its other fields (all
// nine in a row through ZELKO_SKIN_AND_LAYOUT_FIELDS, or the skins and the layouts apart where
// the stored data has fields between them), so the data and its reading stay as they were. The
// pointers are zero as the screen's object is allocated. Main thread.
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
