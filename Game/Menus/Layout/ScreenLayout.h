#pragma once
// The per-device-class layout of a screen that keeps its layouts as components: one component
// per class on the screen's object, each with its class, its skin and the screen's descriptors
// in the screen's slot order. Each such screen has its own layout class derived from this one, so
// screens sharing an object keep apart. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine { struct GUISkin; }
struct GuiRectSpec;

struct ScreenLayout : ZelkoEngine::MonoBehaviour
{
    using ByClass = ManagedArrayOf<ScreenLayout*>;

    int32_t deviceClass; // 0-3; others are ignored
    ZelkoEngine::GUISkin* skin;
    ManagedArrayOf<GuiRectSpec*>* descriptors;

    void Start() {}
    void Update() {}

    // Descriptor slot of the layout; a missing layout raises NullReferenceException, a slot past
    // its descriptors IndexOutOfRangeException.
    static GuiRectSpec* Descriptor(ScreenLayout* layout, int32_t slot);
    // The four classes' layouts among the components given (of two of one class the later wins).
    static ByClass* Collect(ManagedArray* components);
    template<class Layout>
    static ByClass* CollectOf(ZelkoEngine::MonoBehaviour* owner)
    {
        return Collect(owner->GetComponents<Layout>());
    }
    // The layout of the current device class, its skin made the GUI skin; without one for the
    // class raises NullReferenceException.
    static ScreenLayout* Select(ByClass* layouts);
    ZELKO_MANAGED_CLASS();
};

// The layout classes of the screens that keep theirs as components.
#define ZELKO_SCREEN_LAYOUT_CLASS(NAME)                                                                              \
    struct NAME : ScreenLayout                                                                                       \
    {                                                                                                                \
        ZELKO_MANAGED_CLASS();                                                                                       \
    };
ZELKO_SCREEN_LAYOUT_CLASS(SlidingMenuLayout)
ZELKO_SCREEN_LAYOUT_CLASS(TimedBannerLayout)
ZELKO_SCREEN_LAYOUT_CLASS(SingleButtonLayout)
ZELKO_SCREEN_LAYOUT_CLASS(PlayerNameCardLayout)
ZELKO_SCREEN_LAYOUT_CLASS(NameListLayout)
#undef ZELKO_SCREEN_LAYOUT_CLASS
