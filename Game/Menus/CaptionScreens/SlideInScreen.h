#pragma once
// Raises its picture from the screen's bottom edge (bouncing into place) and drops its caption
// from above the top edge, by value tweens. Main thread.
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
