#pragma once
// The first scene's screen: one full-screen splash texture, fitted; after the wait (longer on the
// phone player) the main menu loads, or the game quits for the quit marker. Main thread.
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"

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
