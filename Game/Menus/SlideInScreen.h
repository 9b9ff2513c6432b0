#pragma once
// Screens whose content moves into view by value tweens of the tweening kit calling back by name:
// the slide-in screen raises its picture from the screen's bottom edge (bouncing into place) and
// drops its caption from above the top edge; the scrolling text screen moves the long text of the
// current language from below the screen to above it at constant speed and leaves it there. Their
// start operations are reached by name from the scene's data. Main thread.
#include "Game/Menus/SkinnedScreen.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct GUISkin;
}
struct GuiRectSpec;
struct SceneRegistry;

struct SlideInScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    enum Slot { kScreen, kPicture, kCaption, kSlotCount };

    ZelkoEngine::Texture* picture;
    float pictureY;
    bool pictureShown;
    float captionY;
    bool captionShown;
    SceneRegistry* registry;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void ShowPicture(float duration);
    void SetPictureY(int32_t y) { pictureY = float(y); }
    void ShowCaption();
    void SetCaptionY(int32_t y) { captionY = float(y); }
    ZELKO_MANAGED_CLASS();
};
