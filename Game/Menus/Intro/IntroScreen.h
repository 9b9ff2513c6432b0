#pragma once
// The first scene's screen: one full-screen splash texture, fitted; after the wait (longer on the
// phone player) the main menu loads, or the game quits for the quit marker. Main thread.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

struct IntroScreen : ZelkoEngine::MonoBehaviour
{
    float waitSeconds;
    float iPhoneExtraSeconds;
    ZelkoEngine::Texture* splashTexture;
    ScreenLayoutSets* sets;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void CollectLayoutSets();
    void ApplyLayout();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    ZELKO_MANAGED_CLASS();
};
