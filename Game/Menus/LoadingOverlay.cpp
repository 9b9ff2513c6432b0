/*
 * Covers the screen with a caption and a flip-book animation once Show has been called with true.
 * Show also restarts the FrameAnimator on the same object, whose Update then counts timeLeft down
 * and steps currentFrame, while OnGUI just reads the texture of the frame it finds. Before each
 * draw ApplyLayout fills inUse from the device class's set, and the rectangles come from there.
 * Start has to run before the first visible draw, since the caption needs textTable.
 */
#include "Game/Menus/LoadingOverlay.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;

// ---- FrameAnimator ---------------------------------------------------------------------------

void FrameAnimator::Update()
{
    if (!isPlaying)
        return;
    // The test comes before the subtraction, so the update that crosses 0 does not switch frames;
    // the next one does. With a duration of 0.1 and updates of 0.04, timeLeft goes 0.06, 0.02,
    // -0.02, and the fourth update moves on. One update steps one frame at most, however long it
    // took.
    if (timeLeft > 0.0f)
    {
        timeLeft -= ZelkoEngine::Time::get_deltaTime();
        return;
    }
    NextFrame(); // the overshoot below 0 is dropped
}

void FrameAnimator::SetPlaying(bool playing)
{
    isPlaying = playing;
    // Reloaded when stopping too, so currentFrame must point at an existing frame in both cases.
    timeLeft = Needed(ManagedListGet(frames, currentFrame))->duration;
}

void FrameAnimator::NextFrame()
{
    ++currentFrame;
    // Modes 1 and 2 loop; any other mode plays once, so no mode runs past the last frame.
    if (currentFrame >= Needed(frames)->m_Size)
    {
        if (loopMode != 1 && loopMode != 2)
            isPlaying = false;
        // The index wraps in every mode, also when playback has just stopped, so GetCurrentTexture
        // still finds a frame. With three frames, index 2 becomes 3 and then 0. The list needs at
        // least one frame for this to hold.
        currentFrame = 0;
    }
    timeLeft = Needed(ManagedListGet(frames, currentFrame))->duration;
}

ZelkoEngine::Texture* FrameAnimator::GetCurrentTexture()
{
    // Reading does not advance anything, so repeated GUI passes between two updates show the same
    // picture.
    return Needed(ManagedListGet(frames, currentFrame))->texture;
}

// ---- LoadingOverlay --------------------------------------------------------------------------

void LoadingOverlay::Ctor()
{
    // Allocated once and refilled by ApplyLayout, with one entry for each of the three slots.
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
}

void LoadingOverlay::Start()
{
    registry = FindRegistry();
    // The table pointer is fetched once and kept; OnGUI does not ask for it again.
    textTable = Needed(ComponentOf<LocalizedTexts>(Needed(registry)->GetTextsObject()))->GetTable();
}

void LoadingOverlay::Show(bool shown)
{
    isShown = shown;
    Needed(GetComponent<FrameAnimator>())->SetPlaying(true);
}

void LoadingOverlay::ApplyLayout()
{
    // Used as an index into both arrays of four, so it must be 0 to 3.
    const int32_t deviceClass = ScreenSizeHelper::GetDeviceClass();
    ZelkoEngine::GUISkin* const skins[4] = {skin0, skin1, skin2, skin3};
    Layout* const layouts[4] = {layout0, layout1, layout2, layout3};
    GUI::set_skin(skins[deviceClass]);
    Layout* layout = Needed(layouts[deviceClass]);
    // Checked before the loop so that a short set raises with inUse still untouched: a set of two
    // entries changes no slot.
    if (layout->length < kSlotCount)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        Needed(inUse)->At<GuiRectSpec*>(slot) = layout->At<GuiRectSpec*>(slot);
}

void LoadingOverlay::OnGUI()
{
    // Leaving before the depth and skin are set keeps a hidden overlay from touching the GUI
    // state.
    if (!isShown)
        return;
    // Lower depths lie in front, which puts the overlay over screens drawn at the default depth of
    // 0.
    GUI::set_depth(-3);
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(inUse->At<GuiRectSpec*>(kScreen));
    GUI::PushGroup(screen);
    // The click result is ignored on purpose: the button is there to take the touch. Its corner is
    // 0, 0 because the group has already moved the origin.
    GUI::Button(Rect{0.0f, 0.0f, screen.m_Width, screen.m_Height}, NewManagedString("", 0), CustomStyleOf(0));
    GUI::DrawTexture(screen, background, 1);
    const Rect caption = GuiLayoutHelper::LayoutRect(inUse->At<GuiRectSpec*>(kCaption), screen);
    GUI::Label(caption, Needed(textTable)->GetField(0), CustomStyleOf(11));
    const Rect animation = GuiLayoutHelper::LayoutRect(inUse->At<GuiRectSpec*>(kAnimation), screen);
    GUI::DrawTexture(animation, Needed(GetComponent<FrameAnimator>())->GetCurrentTexture());
    GUI::PopGroup();
}

// The frame list is registered under the library's generic list name, not its C++ name, with
// AnimationFrame as the element class.
ZELKO_BEGIN_MANAGED_CLASS(AnimationFrame, GAME_ASSEMBLY, "", "AnimationFrame", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(texture, kManagedFieldPublic)
    ZELKO_FIELD(duration, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AnimationFrameList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&AnimationFrame::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(FrameAnimator, GAME_ASSEMBLY, "", "FrameAnimator", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(frames, kManagedFieldPublic)
    ZELKO_FIELD(loopMode, kManagedFieldPublic)
    ZELKO_FIELD(isPlaying, kManagedFieldPrivate)
    ZELKO_FIELD(timeLeft, kManagedFieldPrivate)
    ZELKO_FIELD(currentFrame, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SetPlaying, kManagedMethodPublic)
    ZELKO_METHOD(IsPlaying, kManagedMethodPublic)
    ZELKO_METHOD(NextFrame, kManagedMethodPublic)
    ZELKO_METHOD(GetCurrentTexture, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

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
