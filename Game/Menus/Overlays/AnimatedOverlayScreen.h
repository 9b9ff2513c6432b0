#pragma once
// AnimatedOverlayScreen draws its frame animator's current frame while it is switched on, at the
// lowest depth of the screens. Main thread.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/SkinnedScreen.h"

struct AnimatedOverlayScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Layout = ScreenSlots::Layout;
    enum Slots { kScreen, kImage, kSlotCount };

    ZelkoEngine::Texture* currentFrame;
    // layout0 to layout3 (SkinnedScreen): two descriptors per device class
    bool shown;

    void Ctor();
    void Update() {}
    void OnGUI();
    // Switches the overlay and the frame animator on the same object on or off.
    void SetShown(bool show);
    void ApplyLayout();
    ZELKO_MANAGED_CLASS();
};
