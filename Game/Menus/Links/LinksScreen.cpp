/*
 * Draws the links menu in immediate mode and starts a coroutine for the button that was clicked.
 * Start fetches the services through the scene registry; OnGUI then refreshes the skin and the
 * inUse descriptors for the current device class before it lays anything out, since the rectangles
 * are computed from inUse. The link texts are read from the progress service on each pass, so an
 * emptied slot loses its button at the next draw. A clicked link's text goes to the coroutine as
 * its argument, and the back button passes the main menu's scene name instead.
 */
#include "Game/Menus/Links/LinksScreen.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Links/ButtonLinkCoroutine.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;

using Rect = ZelkoEngine::Rect;

namespace
{
// A slot at or past the array's length raises the managed index exception, so with twelve entries
// slot 11 is the last one accepted. Callers pass slots of 0 or more.
GuiRectSpec* SlotOf(LinksScreen::Layout* layout, int32_t slot)
{
    Needed(layout);
    if (slot >= layout->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return layout->At<GuiRectSpec*>(slot);
}

// link counts from 0 while the record's slots count from 1: link 0 reads Slot1 and link 3 reads
// Slot4. It indexes the local array directly, so it must stay below kLinkCount.
ManagedString* LinkOf(TextSlotsRecord* slots, int32_t link)
{
    Needed(slots);
    ManagedString* const links[LinksScreen::kLinkCount] = {slots->Slot1, slots->Slot2, slots->Slot3, slots->Slot4};
    return links[link];
}
}

void LinksScreen::Ctor()
{
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
}

void LinksScreen::Start()
{
    // The registry comes first because the four service lookups below go through it.
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    progress = ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject);
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
    loadingOverlay = ServiceOf<LoadingOverlay>(registry, &SceneRegistry::GetLoadingOverlayObject);
    shadowOffset = ScreenSizeHelper::GetClassSize();
}

void LinksScreen::ApplyLayout()
{
    // The class indexes two arrays of four, so it must lie between 0 and 3.
    const int32_t deviceClass = ScreenSizeHelper::GetDeviceClass();
    ZelkoEngine::GUISkin* const skins[4] = {skin0, skin1, skin2, skin3};
    Layout* const layouts[4] = {layout0, layout1, layout2, layout3};
    GUI::set_skin(skins[deviceClass]);
    // Pointers are copied, not descriptors, so inUse shares its objects with the chosen set. A set
    // of ten entries would fill slots 0 to 9 and raise at slot 10.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        Needed(inUse)->At<GuiRectSpec*>(slot) = SlotOf(layouts[deviceClass], slot);
}

void LinksScreen::CopyLayoutToClasses()
{
    // Screen, panel and the five buttons are copied: slots 0, 1, 2, 4, 6, 8 and 10. The icon slots
    // keep each class's own descriptors, and layout3 is not a target.
    static constexpr int32_t kCopied[] = {kScreen, kPanel, kLink0Button, kLink0Button + 2, kLink0Button + 4,
                                          kLink0Button + 6, kBackButton};
    for (Layout* layout : {layout0, layout1, layout2})
        for (int32_t slot : kCopied)
        {
            // Called for its check alone: it raises on a target that is too short before the write
            // below.
            SlotOf(layout, slot);
            layout->At<GuiRectSpec*>(slot) = SlotOf(inUse, slot);
        }
}

void LinksScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    const Rect panel = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kPanel), screen);
    GUI::PushGroup(panel);
    Texture* const icons[kLinkCount] = {linkIcon0, linkIcon1, linkIcon2, linkIcon3};
    for (int32_t link = 0; link < kLinkCount; ++link)
    {
        // An empty link is skipped without closing the gap, because places go by link number: link
        // 2 keeps slot 6 for its button and slot 7 for its icon.
        if (System::StringOperations::IsNullOrEmpty(LinkOf(Needed(progress)->GetTextSlots(), link)))
            continue;
        const Rect button = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kLink0Button + 2 * link), panel);
        // Drawn before the button so that the shadow lies under it.
        GUI::DrawTexture(Rect{button.m_XMin + float(shadowOffset), button.m_YMin + float(shadowOffset), button.m_Width,
                              button.m_Height},
                         shadowTexture, 2);
        if (GUI::Button(button, NewManagedString("", 0), CustomStyleOf(SkinStyle::MenuEntry)))
            StartCoroutine(NameText(GameNames::OpenLinkMethodName), LinkOf(progress->GetTextSlots(), link));
        // Within this group the origin is the button's corner, which lets the icon be placed
        // relative to its button.
        GUI::PushGroup(button);
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kLink0Icon + 2 * link), button), icons[link], 2);
        GUI::PopGroup();
    }
    // The panel group must end here because the back button is laid out against the whole screen.
    GUI::PopGroup();
    if (Needed(menuState)->GetMode() == 0)
    {
        const Rect back = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kBackButton), screen);
        if (GUI::Button(back, NewManagedString("", 0)))
            StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(SceneNameTable::kMainMenu));
        GUI::PushGroup(back);
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kBackIcon), back), backIcon, 2);
        GUI::PopGroup();
    }
    GUI::PopGroup();
}

System::Collections::IEnumerator* LinksScreen::OpenLinkAfterClick(ManagedString* url)
{
    // Only builds the iterator with its two inputs; the work happens when MoveNext is run.
    auto* routine = static_cast<ButtonLinkCoroutine*>(AllocateManagedObject(&ButtonLinkCoroutine::s_ManagedClass));
    routine->url = url;
    routine->screen = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// OnGUI starts its coroutines by name as text, so a method renamed here needs the same change in
// its GameNames constant.
ZELKO_BEGIN_MANAGED_CLASS(LinksScreen, GAME_ASSEMBLY, "", "LinksScreen", MenuScreen)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(skin3, kManagedFieldPublic)
    ZELKO_FIELD(linkIcon0, kManagedFieldPublic)
    ZELKO_FIELD(linkIcon1, kManagedFieldPublic)
    ZELKO_FIELD(linkIcon2, kManagedFieldPublic)
    ZELKO_FIELD(linkIcon3, kManagedFieldPublic)
    ZELKO_FIELD(backIcon, kManagedFieldPublic)
    ZELKO_FIELD(shadowTexture, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(layout3, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(shadowOffset, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(OpenLinkAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
