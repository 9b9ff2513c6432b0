/*
 * Picks the layout and skin for the current device class and carries a click through to a scene
 * load. The ScreenSlots functions copy descriptors into a screen's working array, while
 * ScreenLayoutSets sorts layout components by class and points at the one in use. Both keep the
 * previous layout when the class has none of its own. For a load, StartLoad starts
 * LoadSceneAfterClick by name, which creates a coroutine; its first step plays the click and
 * waits, and its second loads the target.
 */
#include "Game/Menus/ScreenNavigation.h"
#include <string>
#include "Game/Gameplay/GameTables.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/LoadingOverlay.h"
#include "Game/Menus/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AudioModule/AudioModuleClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;

namespace ScreenSlots
{
// Indexes are valid from 0 to length - 1: with 22 entries, slot 21 is returned and slot 22 raises
// the managed IndexOutOfRangeException.
GuiRectSpec* Slot(Layout* layout, int32_t slot)
{
    Needed(layout);
    if (slot < 0 || slot >= layout->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return layout->At<GuiRectSpec*>(slot);
}

bool Apply(ZelkoEngine::GUISkin* const* skins, Layout* const* layouts, int32_t count, bool shareLast, Layout*& inUse,
           int32_t slotCount)
{
    // Created before the class is checked, so the caller has an array of slotCount entries even
    // when the result is false.
    if (inUse == nullptr)
        inUse = NewSet(slotCount);
    int32_t set = ScreenSizeHelper::GetDeviceClass();
    // Lets the higher device classes share the last set. With count 2, class 3 becomes set 1;
    // without shareLast it fails the range check below. A count of 0 gives -1, which that check
    // also turns away.
    if (shareLast && set >= count && set <= 3)
        set = count - 1;
    if (set < 0 || set >= count)
        return false;
    Layout* source = layouts[set];
    if (source == nullptr)
        return false; // no set for the class: the previous one stays
    ZelkoEngine::GUI::set_skin(skins[set]);
    // The source needs at least as many entries as inUse, or Slot raises. Pointers are copied, not
    // descriptors: replacing an entry of inUse leaves the stored set as it was, but changing a
    // descriptor through inUse changes it for the set too.
    for (int32_t slot = 0; slot < inUse->length; ++slot)
        inUse->At<GuiRectSpec*>(slot) = Slot(source, slot);
    return true;
}

// Each target's own length decides how much is copied, so a source may be longer than its targets
// but not shorter.
void CopyOver(Layout* source, std::initializer_list<Layout*> targets)
{
    for (Layout* target : targets)
        for (int32_t slot = 0; slot < Needed(target)->length; ++slot)
            target->At<GuiRectSpec*>(slot) = Slot(source, slot);
}

// A layout with no entries counts as filled, since the loop finds no null in it.
bool Filled(Layout* layout)
{
    for (int32_t slot = 0; slot < Needed(layout)->length; ++slot)
        if (layout->At<GuiRectSpec*>(slot) == nullptr)
            return false;
    return true;
}

Layout* NewSet(int32_t slots)
{
    return static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, slots));
}

ZelkoEngine::GUIStyle* Style(int32_t index)
{
    return CustomStyleOf(index);
}

ManagedString* Empty()
{
    return NewManagedString("", 0);
}

ManagedString* Number(int32_t value)
{
    const std::string digits = std::to_string(value);
    return NewManagedString(digits.c_str(), digits.size());
}

ManagedString* Concat(std::initializer_list<ManagedString*> parts)
{
    std::u16string text;
    for (ManagedString* part : parts)
        text += ManagedStringView(part);
    return NewManagedStringFromView(text);
}

ZelkoEngine::GameObject* FindObject(const char* name)
{
    return ZelkoEngine::GameObject::Find(NameText(name));
}

// Callers count texts from 1 while the table's fields start at 0, so text 1 is field 0.
ManagedString* Text(TextTable* table, int32_t n)
{
    return Needed(table)->GetField(n - 1);
}

ZelkoEngine::Rect Place(Layout* layout, int32_t slot, ZelkoEngine::Rect parent)
{
    return GuiLayoutHelper::LayoutRect(Slot(layout, slot), parent);
}

// Gives the group's area in the coordinates used inside it, where its own corner is the origin: a
// group at (40, 20) sized 300 by 200 yields {0, 0, 300, 200}.
ZelkoEngine::Rect Whole(ZelkoEngine::Rect group)
{
    return ZelkoEngine::Rect{0, 0, group.m_Width, group.m_Height};
}

ManagedString* SceneName(int32_t prefixEntry, int32_t number)
{
    return Concat({SceneNameTable::Get(prefixEntry), NameText("-"), Number(number)});
}

// Extends the two-part name, so numbers 3 and 2 give the prefix entry followed by "-3-2".
ManagedString* SceneName(int32_t prefixEntry, int32_t number, int32_t second)
{
    return Concat({SceneName(prefixEntry, number), NameText("-"), Number(second)});
}
}

// Sorts the owner's components of setClass into one field per device class. setClass must be
// ScreenLayoutSet or derive from it, because the cast below isn't checked. When two components
// name the same class, the later one in the list wins.
ScreenLayoutSets* ScreenLayoutSets::Collect(ZelkoEngine::Component* owner, ManagedClass* setClass)
{
    auto* sets = static_cast<ScreenLayoutSets*>(AllocateManagedObject(&ScreenLayoutSets::s_ManagedClass));
    ManagedArrayOf<ZelkoEngine::Component*>* found =
        Needed(owner)->GetComponents(ZelkoEngine::TypedLookup::TypeOf(setClass));
    // A null or empty result leaves all four sets null, and Apply then has nothing to select.
    for (int32_t i = 0; found != nullptr && i < found->length; ++i)
    {
        auto* set = static_cast<ScreenLayoutSet*>(found->At<ZelkoEngine::Component*>(i));
        switch (Needed(set)->deviceClass)
        {
            case 0: sets->set0 = set; break;
            case 1: sets->set1 = set; break;
            case 2: sets->set2 = set; break;
            case 3: sets->set3 = set; break;
            default: break; // a set for no device class is never picked
        }
    }
    return sets;
}

ScreenLayoutSet* ScreenLayoutSets::Apply()
{
    ScreenLayoutSet* const sets[4] = {set0, set1, set2, set3};
    const int32_t deviceClass = ScreenSizeHelper::GetDeviceClass();
    // current changes only when the class has a set, so a class without one keeps the last choice.
    // The first call has no earlier choice to fall back on and needs a match.
    if (deviceClass >= 0 && deviceClass < 4 && sets[deviceClass] != nullptr)
        current = sets[deviceClass];
    ZelkoEngine::GUI::set_skin(Needed(current)->skin);
    return current;
}

// Reads the set chosen by Apply, which therefore has to run first.
GuiRectSpec* ScreenLayoutSets::Slot(int32_t slot)
{
    return ScreenSlots::Slot(Needed(current)->descriptors, slot);
}

// state isn't assigned here: the coroutine relies on a new managed object being zeroed, and 0 is
// the first step in MoveNext. screen must be set because that step reads the screen's busy flag,
// overlay and sounds.
System::Collections::IEnumerator* MenuScreen::LoadSceneAfterClick(ManagedString* target)
{
    auto* routine = static_cast<ButtonLoadCoroutine*>(AllocateManagedObject(&ButtonLoadCoroutine::s_ManagedClass));
    routine->target = target;
    routine->screen = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// The coroutine is started by method name, so the name constant must match a method registered in
// the class table below, where LoadSceneAfterClick is listed.
void MenuScreen::StartLoad(ManagedString* target)
{
    StartCoroutine(NameText(GameNames::LoadSceneMethodName), target);
}

System::Collections::IEnumerator* ClipMenuScreen::LoadSceneAfterClick(ManagedString* target)
{
    auto* routine = static_cast<PlainLoadCoroutine*>(AllocateManagedObject(&PlainLoadCoroutine::s_ManagedClass));
    routine->target = target;
    routine->screen = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

void ClipMenuScreen::StartLoad(ManagedString* target)
{
    StartCoroutine(NameText(GameNames::LoadSceneMethodName), target);
}

// Needs an AudioSource on the same object. PlayOneShot adds the clip to whatever that source is
// already playing instead of cutting it off.
void ClipMenuScreen::PlayClick()
{
    Needed(GetComponent<ZelkoEngine::AudioSource>())->PlayOneShot(clickClip, 1.0f);
}

namespace ScreenNavigation
{
void RefuseReset()
{
    RaiseManagedExceptionByName("System", "NotSupportedException", "Specified method is not supported.");
}

// The second step both navigations share.
bool LoadStep(int32_t& state, ManagedObject*& current, ManagedString* target)
{
    // The state is closed before the load begins, so a further MoveNext ends in the default case
    // and can't load the target twice.
    state = -1;
    current = nullptr;
    LoadSceneOrQuit(target);
    return false;
}
}

using namespace ScreenNavigation;

// Takes two calls to finish: the first returns true with a wait in current and state 1, the second
// loads the target and returns false. After that, state is -1 and the default case answers.
bool ButtonLoadCoroutine::MoveNext()
{
    switch (state)
    {
        case 0:
            if (Needed(screen)->busy)
            {
                state = -1; // an earlier click of this screen is already on its way out
                return false;
            }
            // Set before the wait, so a second click made during it finds the flag and ends its
            // own coroutine without sound or load.
            screen->busy = true;
            Needed(screen->loadingOverlay)->Show(true);
            Needed(screen->soundEffects)->PlayClick();
            // Yielding here hands control back to the engine, so the overlay can be drawn and the
            // click heard before the load starts.
            current = WaitSeconds(kWaitSeconds);
            state = 1;
            return true;
        case 1:
            return LoadStep(state, current, target);
        default:
            return false;
    }
}

// A state of -1 matches no step, so a disposed coroutine that is stepped again returns false and
// loads nothing.
void ButtonLoadCoroutine::Dispose()
{
    disposing = true;
    state = -1;
}

void ButtonLoadCoroutine::Reset()
{
    RefuseReset();
}

// Same two steps as ButtonLoadCoroutine, with the same wait, but the click comes from the screen's
// own clip and there is no busy flag or overlay.
bool PlainLoadCoroutine::MoveNext()
{
    switch (state)
    {
        case 0:
            Needed(screen)->PlayClick();
            current = WaitSeconds(ButtonLoadCoroutine::kWaitSeconds);
            state = 1;
            return true;
        case 1:
            return LoadStep(state, current, target);
        default:
            return false;
    }
}

void PlainLoadCoroutine::Dispose()
{
    disposing = true;
    state = -1;
}

void PlainLoadCoroutine::Reset()
{
    RefuseReset();
}

// These four fields are read here and not assigned, so they must be filled in before Collect sorts
// the components.
ZELKO_BEGIN_MANAGED_CLASS(ScreenLayoutSet, GAME_ASSEMBLY, "", "ScreenLayoutSet", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(deviceClass, kManagedFieldPublic)
    ZELKO_FIELD(skin, kManagedFieldPublic)
    ZELKO_FIELD(descriptors, kManagedFieldPublic)
    ZELKO_FIELD(textures, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ScreenLayoutSets, GAME_ASSEMBLY, "", "ScreenLayoutSets", ManagedObject)
    ZELKO_FIELD(set0, kManagedFieldPrivate)
    ZELKO_FIELD(set1, kManagedFieldPrivate)
    ZELKO_FIELD(set2, kManagedFieldPrivate)
    ZELKO_FIELD(set3, kManagedFieldPrivate)
    ZELKO_FIELD(current, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(MenuScreen, GAME_ASSEMBLY, "", "MenuScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ClipMenuScreen, GAME_ASSEMBLY, "", "ClipMenuScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(clickClip, kManagedFieldPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

#define ZELKO_NAVIGATION_COROUTINE_MEMBERS()                                                                         \
    ZELKO_INTERFACE(System::Collections::IEnumerator)                                                                \
    ZELKO_FIELD(target, kManagedFieldPrivate)                                                                        \
    ZELKO_FIELD(screen, kManagedFieldPrivate)                                                                        \
    ZELKO_FIELD(current, kManagedFieldPrivate)                                                                       \
    ZELKO_FIELD(disposing, kManagedFieldPrivate)                                                                     \
    ZELKO_FIELD(state, kManagedFieldPrivate)                                                                         \
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)                                                             \
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)                              \
    ZELKO_VIRTUAL_METHOD(Dispose, kManagedMethodPublic)                                                              \
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)

ZELKO_BEGIN_MANAGED_CLASS(ButtonLoadCoroutine, GAME_ASSEMBLY, "", "ButtonLoadCoroutine", ManagedObject)
    ZELKO_NAVIGATION_COROUTINE_MEMBERS()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PlainLoadCoroutine, GAME_ASSEMBLY, "", "PlainLoadCoroutine", ManagedObject)
    ZELKO_NAVIGATION_COROUTINE_MEMBERS()
ZELKO_END_MANAGED_CLASS()
