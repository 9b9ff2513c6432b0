#pragma once
// RandomThemeScreen shows the picture of a random theme entry and spawns one random popup prefab
// styled with that entry (nothing with no prefabs; the picture stays the scene's with no theme
// entries). Main thread.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

struct ThemeAssets;
struct SceneRegistry;

struct RandomThemeScreen : ZelkoEngine::MonoBehaviour
{
    enum Slots { kScreen, kPicture };

    ManagedArrayOf<ZelkoEngine::GameObject*>* prefabs;
    ScreenLayoutSets* sets;
    ZelkoEngine::Texture* pictureTexture;
    SceneRegistry* registry;
    ThemeAssets* themeAssets;

    void Start();
    void Update() {}
    void OnGUI();
    ZELKO_MANAGED_CLASS();
};
