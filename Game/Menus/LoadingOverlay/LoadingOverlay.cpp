/*
 * Draws the cover shown while a scene change is under way, with a background, a caption and the
 * animator's current picture. Show sets the flag that OnGUI tests and restarts the FrameAnimator,
 * which must sit on the same object. Each visible pass first runs ApplyLayout, which sets the skin
 * and fills inUse for the device class, then draws from back to front. Start supplies the text
 * table that the caption is read from.
 */
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/LoadingOverlay/AnimationFrame.h"
#include "Game/Menus/LoadingOverlay/AnimationFrameList.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;

using Rect = ZelkoEngine::Rect;

void LoadingOverlay::Ctor()
{
    // OnGUI reads this array by slot without a length check of its own, relying on the size given
    // here.
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
}

void LoadingOverlay::Start()
{
    registry = FindRegistry();
    textTable = TextTableOf(registry);
}

void LoadingOverlay::Show(bool shown)
{
    // The flag alone decides visibility; the animator is started with true even when the overlay
    // is being hidden.
    isShown = shown;
    Needed(GetComponent<FrameAnimator>())->SetPlaying(true);
}

void LoadingOverlay::ApplyLayout()
{
    const int32_t deviceClass = ScreenSizeHelper::GetDeviceClass();
    ZelkoEngine::GUISkin* const skins[4] = {skin0, skin1, skin2, skin3};
    Layout* const layouts[4] = {layout0, layout1, layout2, layout3};
    GUI::set_skin(skins[deviceClass]);
    Layout* layout = Needed(layouts[deviceClass]);
    // Testing the length once, ahead of the copy, means inUse is either refilled completely or
    // left as it was.
    if (layout->length < kSlotCount)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    // The entries are pointers, so inUse refers to the same descriptors as the chosen set.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        Needed(inUse)->At<GuiRectSpec*>(slot) = layout->At<GuiRectSpec*>(slot);
}

void LoadingOverlay::OnGUI()
{
    // A hidden overlay draws no button, so it takes no clicks from the screen beneath.
    if (!isShown)
        return;
    GUI::set_depth(-3);
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(inUse->At<GuiRectSpec*>(kScreen));
    GUI::PushGroup(screen);
    // Issued first so that it covers the whole group behind the other elements; nothing is done
    // with a click on it.
    GUI::Button(Rect{0.0f, 0.0f, screen.m_Width, screen.m_Height}, NewManagedString("", 0), CustomStyleOf(SkinStyle::Backdrop));
    GUI::DrawTexture(screen, background, 1);
    const Rect caption = GuiLayoutHelper::LayoutRect(inUse->At<GuiRectSpec*>(kCaption), screen);
    GUI::Label(caption, Needed(textTable)->GetField(0), CustomStyleOf(SkinStyle::Title));
    const Rect animation = GuiLayoutHelper::LayoutRect(inUse->At<GuiRectSpec*>(kAnimation), screen);
    // The texture is asked for on each pass, which is what makes the animation move without any
    // timing here.
    GUI::DrawTexture(animation, Needed(GetComponent<FrameAnimator>())->GetCurrentTexture());
    GUI::PopGroup();
}

// Show is registered public, as other screens call it, while Start, Update and OnGUI are private.
ZELKO_BEGIN_MANAGED_CLASS(LoadingOverlay, GAME_ASSEMBLY, "", "LoadingOverlay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(skin3, kManagedFieldPublic)
    ZELKO_FIELD(background, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(layout3, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(textTable, kManagedFieldPrivate)
    ZELKO_FIELD(isShown, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Show, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
