/*
 * Draws up to two item panels during a match and turns a press into a falling physics object or a
 * short message. Start looks up the services, fixes the drop point and, if there is a delay,
 * starts the waiting coroutine; OnGUI draws nothing until ready is set. From then on each pass
 * selects the layout, lets DrawPanel draw and handle each permitted kind, and puts the message on
 * top while messageShown is set. Stock is read and spent through hints, while decorations supplies
 * both the chances and the new objects.
 */
#include "Game/Menus/DropItemPanel/DropItemPanel.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/LevelEffects/SceneDecorations.h"
#include "Game/Menus/DropItemPanel/DropItemLayout.h"
#include "Game/Menus/DropItemPanel/DropMessageCoroutine.h"
#include "Game/Menus/DropItemPanel/DropPanelReadyCoroutine.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using ZelkoEngine::GUI;

using Rect = ZelkoEngine::Rect;

namespace
{
ManagedString* StockText(int32_t stock)
{
    // Format takes an array of object references, so the number has to be boxed before it can be
    // stored there.
    ManagedArray* arguments = NewManagedArray(&ManagedCore::g_Object, 1);
    arguments->At<ManagedObject*>(0) = BoxManagedValue(ManagedClassOf<int32_t>::Get(), &stock);
    return System::StringOperations::Format(NameText(GameNames::DropStockFormat), arguments);
}
}

void DropItemPanel::Ctor()
{
    startDelay = 1.0f;
    messageText = EmptyText();
}

void DropItemPanel::Start()
{
    registry = FindRegistry();
    hints = ServiceOf<HintBuilder>(registry, &SceneRegistry::GetHintsObject);
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    decorations = ServiceOf<SceneDecorations>(registry, &SceneRegistry::GetDecorationsObject);
    texts = ServiceOf<LocalizedTexts>(registry, &SceneRegistry::GetTextsObject);
    match = ServiceOf<MatchController>(registry, &SceneRegistry::GetMatchObject);
    // The view's position is read once, so the drop point does not follow it later. With the view
    // at y = 10, objects start at y = 60.
    const ZelkoEngine::Vector3 view = Needed(registry->GetWorldEndViewObject())->get_transform()->get_position();
    dropPoint = ZelkoEngine::Vector3{view.x, view.y + kDropHeight, view.z};
    layouts = ScreenLayout::CollectOf<DropItemLayout>(this);
    // A delay of zero or less makes the panel ready at once, without a coroutine.
    if (startDelay > 0.0f)
        StartCoroutine(WaitUntilReady());
    else
        ready = true;
    messageText = Needed(texts)->GetNodeText(NameText(GameNames::DropMessageKey));
}

void DropItemPanel::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

void DropItemPanel::OnGUI()
{
    if (!ready)
        return;
    GUI::set_depth(-5);
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layoutInUse, kScreen));
    GUI::PushGroup(screen);
    // The state is tested inside the group, so the push and the pop stay paired when no panel is
    // drawn.
    if (Needed(match)->runState == 0)
    {
        // The chance serves only as a switch here: above zero the kind's panel is drawn, whatever
        // the size of the value.
        if (Needed(decorations)->GetChanceA() > 0.0f)
            DrawPanel(0);
        if (decorations->GetChanceB() > 0.0f)
            DrawPanel(1);
    }
    GUI::PopGroup();
    if (messageShown)
    {
        // The message is placed after the group is popped because its rectangle is worked out
        // against the whole screen, not the panel area.
        const Rect message = GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layoutInUse, kMessage));
        // The button's result is unused; it forms the backdrop, and the label follows so that the
        // text lies over it.
        GUI::Button(message, EmptyText(), CustomStyleOf(SkinStyle::Panel));
        GUI::Label(message, messageText, CustomStyleOf(SkinStyle::Message));
    }
}

void DropItemPanel::DrawPanel(int32_t kind)
{
    // The slots of a kind are reached by offset from its group: +1 background, +2 label, +3
    // button, +4 icon. For B the group is slot 6, so its button is slot 9. The Slot enum must keep
    // this order for both kinds.
    const int32_t first = kind == 0 ? kGroupA : kGroupB;
    ZelkoEngine::Texture* const icon = kind == 0 ? itemAIcon : itemBIcon;
    // The two stocks of the saved progress that the drop items spend.
    auto stock = [this, kind] { return kind == 0 ? Needed(hints)->GetStockA() : Needed(hints)->GetStockB(); };
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layoutInUse, kScreen));
    const Rect group = GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, first), screen);
    GUI::PushGroup(group);
    GUI::DrawTexture(GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, first + 1), group), panelBackground);
    // This count is taken before the press and used for the label, the style and the press itself.
    // The icon test at the end reads the stock again: when the last item is spent, the label still
    // shows 1 in that pass but the icon is no longer drawn.
    const int32_t owned = stock();
    GUI::Label(GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, first + 2), group), StockText(owned), CustomStyleOf(SkinStyle::Message));
    const Rect button = GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, first + 3), group);
    GuiRectSpec* const iconSpec = ScreenLayout::Descriptor(layoutInUse, first + 4);
    // The icon is laid out relative to the button, hence the group of the button's size around it.
    auto drawIcon = [&] {
        GUI::PushGroup(button);
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(iconSpec, button), icon, 2);
        GUI::PopGroup();
    };
    ZelkoEngine::GUIStyle* style = Needed(GUI::get_skin())->get_button();
    if (owned <= 0)
    {
        style = CustomStyleOf(SkinStyle::DisabledButton);
        drawIcon(); // under the button, which shows it greyed
    }
    if (GUI::Button(button, EmptyText(), style))
    {
        Needed(soundEffects)->PlayClick();
        // The click sounds for either outcome, the spawn sound only with stock. Without stock a
        // message coroutine starts only while messageShown is false, so presses during a shown
        // message start no second one.
        if (owned >= 1)
        {
            soundEffects->PlaySpawn();
            ZelkoEngine::GameObject* const dropped = kind == 0 ? Needed(decorations)->SpawnA(dropPoint.x, dropPoint.y, dropPoint.z)
                                                               : Needed(decorations)->SpawnB(dropPoint.x, dropPoint.y, dropPoint.z);
            if (kind == 0)
                hints->UseStockA();
            else
                hints->UseStockB();
            // The downward amount is negated below, and one sideways value serves both x and z, so
            // the push leans along a diagonal: down 300 and side 30 give the force (30, -300, 30).
            const int32_t down = ZelkoEngine::Random::Range(250, 350);
            const int32_t side = ZelkoEngine::Random::Range(-50, 50);
            ZelkoEngine::Rigidbody* const body = Needed(Needed(dropped)->GetComponent<ZelkoEngine::Rigidbody>());
            body->AddForce(ZelkoEngine::Vector3{float(side), -float(down), float(side)});
            body->AddTorque(ZelkoEngine::Vector3{1000.0f, 1000.0f, 0.0f});
        }
        else if (!messageShown)
            StartCoroutine(ShowMessage());
    }
    // With no stock the icon was already drawn under the button, so this test keeps it from being
    // drawn twice.
    if (stock() >= 1)
        drawIcon();
    GUI::PopGroup();
}

// Only creates the routine object and ties it to this panel; the waiting itself happens once
// StartCoroutine runs it.
System::Collections::IEnumerator* DropItemPanel::WaitUntilReady()
{
    auto* routine = static_cast<DropPanelReadyCoroutine*>(AllocateManagedObject(&DropPanelReadyCoroutine::s_ManagedClass));
    routine->screen = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// Built like WaitUntilReady, with a new routine object for each showing, so no state carries over
// from an earlier message.
System::Collections::IEnumerator* DropItemPanel::ShowMessage()
{
    auto* routine = static_cast<DropMessageCoroutine*>(AllocateManagedObject(&DropMessageCoroutine::s_ManagedClass));
    routine->screen = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// DrawPanel is not listed, as OnGUI calls it directly in C++.
ZELKO_BEGIN_MANAGED_CLASS(DropItemPanel, GAME_ASSEMBLY, "", "DropItemPanel", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(itemAIcon, kManagedFieldPublic)
    ZELKO_FIELD(itemBIcon, kManagedFieldPublic)
    ZELKO_FIELD(panelBackground, kManagedFieldPublic)
    ZELKO_FIELD(startDelay, kManagedFieldPublic)
    ZELKO_FIELD(layouts, kManagedFieldPrivate)
    ZELKO_FIELD(layoutInUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(hints, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(decorations, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(ready, kManagedFieldPrivate)
    ZELKO_FIELD(messageShown, kManagedFieldPrivate)
    ZELKO_FIELD(dropPoint, kManagedFieldPrivate)
    ZELKO_FIELD(messageText, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(WaitUntilReady, kManagedMethodPublic)
    ZELKO_METHOD(ShowMessage, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
