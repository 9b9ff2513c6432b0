/*
 * Keeps the achievement texts and draws the entry at index on each GUI pass. SetEntry fills two
 * parallel arrays by id, Previous and Next move index, and OnGUI reads both, so a change shows on
 * the next pass. SetEntry may run before Start, but nothing is drawn until Start has collected the
 * layout sets.
 */
#include "Game/Menus/Achievements/AchievementViewer.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Achievements/AchievementLayoutSet.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;

using Rect = ZelkoEngine::Rect;

namespace
{
ManagedArrayOf<ManagedString*>* NewTexts()
{
    return static_cast<ManagedArrayOf<ManagedString*>*>(NewManagedArray(ManagedClassOf<ManagedString>::Get(), AchievementViewer::kEntryCount));
}

// Gives an empty text for a missing array, an index past the end or an entry never set. A negative
// index is not caught here; OnGUI tests for it before calling.
ManagedString* EntryOrEmpty(ManagedArrayOf<ManagedString*>* texts, int32_t index)
{
    ManagedString* text = texts != nullptr && index < texts->length ? texts->At<ManagedString*>(index) : nullptr;
    return text != nullptr ? text : Empty();
}
}

void AchievementViewer::Start()
{
    registry = FindRegistry();
    // Arrays that SetEntry has already made are kept, since new ones would drop the texts handed
    // over before the start.
    if (entryTitles == nullptr)
        entryTitles = NewTexts();
    if (entryDescriptions == nullptr)
        entryDescriptions = NewTexts();
    sets = ScreenLayoutSets::Collect(this, &AchievementLayoutSet::s_ManagedClass);
}

void AchievementViewer::SetEntry(ManagedString* title, ManagedString* description, int32_t id)
{
    if (entryTitles == nullptr)
        entryTitles = NewTexts();
    if (entryDescriptions == nullptr)
        entryDescriptions = NewTexts();
    // Both lengths are tested before the first store, so the two arrays cannot get out of step for
    // an id.
    if (id < 0 || id >= entryTitles->length || id >= entryDescriptions->length)
        return; // no such achievement
    entryTitles->At<ManagedString*>(id) = title;
    entryDescriptions->At<ManagedString*>(id) = description;
}

// Stops at the first entry instead of wrapping round: from 0, ClampInt(-1, 0, 35) gives 0 again.
void AchievementViewer::Previous()
{
    index = ZelkoEngine::Mathf::ClampInt(index - 1, 0, kEntryCount - 1);
}

// At the last entry, ClampInt(36, 0, 35) leaves index at 35.
void AchievementViewer::Next()
{
    index = ZelkoEngine::Mathf::ClampInt(index + 1, 0, kEntryCount - 1);
}

void AchievementViewer::OnGUI()
{
    // Leaves before PushGroup, so a pass without a layout opens no group that would have to be
    // closed.
    if (sets == nullptr || sets->Apply() == nullptr)
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(sets->Slot(kScreen));
    GUI::PushGroup(screen);
    if (index >= 0)
    {
        const Rect title = GuiLayoutHelper::LayoutRect(sets->Slot(kTitleBox), screen);
        // Each box is drawn before its label, because later GUI calls paint over earlier ones.
        GUI::Box(title, Empty(), Style(SkinStyle::Panel));
        GUI::Label(title, EntryOrEmpty(entryTitles, index), Style(SkinStyle::Title));
        const Rect description = GuiLayoutHelper::LayoutRect(sets->Slot(kDescriptionBox), screen);
        GUI::Box(description, Empty(), Needed(GUI::get_skin())->get_box());
        // The separator is put in front even when the entry has no description, so the label then
        // shows the separator alone.
        GUI::Label(description, Concat({NameText(GameNames::TitleSeparator), EntryOrEmpty(entryDescriptions, index)}), Style(SkinStyle::Status));
    }
    // Stands outside the index test so that the group is closed on each path that opened it.
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(AchievementViewer, GAME_ASSEMBLY, "", "AchievementViewer", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(sets, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(entryTitles, kManagedFieldPrivate)
    ZELKO_FIELD(entryDescriptions, kManagedFieldPrivate)
    ZELKO_FIELD(index, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(SetEntry, kManagedMethodPublic)
    ZELKO_METHOD(Previous, kManagedMethodPublic)
    ZELKO_METHOD(Next, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
