/*
 * Shows one of 36 titled texts, with the title and the description drawn over a panel. Previous
 * and Next only move the entry number; the next OnGUI notices the change through RefreshTexts,
 * which looks the keyed text up, splits it and keeps both parts for later drawings. Start has to
 * find the text service first, otherwise the page is drawn with empty texts.
 */
#include "Game/Menus/SmallMenuScreens/TextPagesScreen.h"
#include <algorithm>
#include <string>
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;

namespace
{
// Gives an empty string for a missing array, an index past its end or a null element, so the
// labels get a string in each case. A text without a separator has one part and so an empty
// description.
ManagedString* TextPagePart(ManagedArray* parts, int32_t index)
{
    return parts != nullptr && index < parts->length && parts->At<ManagedString*>(index) != nullptr ? parts->At<ManagedString*>(index)
                                                                                                   : Empty();
}
}

// -1 lies outside 0 to 35, so the first RefreshTexts cannot take entry 0 for one already looked
// up.
void TextPagesScreen::Ctor()
{
    shownIndex = -1;
}

void TextPagesScreen::Start()
{
    registry = FindRegistry();
    if (registry != nullptr)
        texts = SceneRegistry::ComponentOf<LocalizedTexts>(registry->GetTextsObject());
}

// Stops at the first page instead of wrapping: from 0 the step gives -1, which is clamped back to
// 0.
void TextPagesScreen::Previous()
{
    entryIndex = std::clamp(entryIndex - 1, 0, kEntryCount - 1);
}

// Stops at the last page: from 35 the step gives 36, which is clamped back to 35.
void TextPagesScreen::Next()
{
    entryIndex = std::clamp(entryIndex + 1, 0, kEntryCount - 1);
}

void TextPagesScreen::RefreshTexts()
{
    // Stored data may hold any number: the page shown is always one of the 36.
    entryIndex = std::clamp(entryIndex, 0, kEntryCount - 1);
    // An equal number is not enough: if either string is null, the lookup runs again.
    if (entryIndex == shownIndex && title != nullptr && description != nullptr)
        return;
    // Set before the text service is tested, so without one the entry counts as looked up and
    // keeps its empty texts until the number changes.
    shownIndex = entryIndex;
    title = description = Empty();
    if (!ZelkoEngine::Object::op_Implicit(texts))
        return;
    // The number is appended without padding, so entry 7 ends the key with "7" and entry 12 with
    // "12".
    const std::string key = std::string(GameNames::AchievementTextKeyPrefix) + std::to_string(entryIndex);
    ManagedArray* separators = NewManagedArray(ManagedClassOf<ManagedString>::Get(), 1);
    separators->At<ManagedString*>(0) = NameText(GameNames::KeyedTextSeparator);
    ManagedArray* parts = System::StringOperations::SplitAtStrings(texts->GetNodeText(NameText(key.c_str())), separators, 0);
    // Parts after the second are ignored: "a|b|c" shows a as the title and b as the description.
    title = TextPagePart(parts, 0);
    description = TextPagePart(parts, 1);
}

// The slots in use must be applied before a rectangle is read from them, and the texts refreshed
// before the labels take them.
void TextPagesScreen::OnGUI()
{
    if (!ScreenSlots::ApplyInline(this, kSlotCount))
        return;
    RefreshTexts();
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenSlots::Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    // Drawn first, so that the title and the description lie on top of the panel.
    GUI::Box(GuiLayoutHelper::LayoutRect(ScreenSlots::Slot(inUse, kPanel), screen), Empty(), ScreenSlots::Style(SkinStyle::Panel));
    GUI::Label(GuiLayoutHelper::LayoutRect(ScreenSlots::Slot(inUse, kTitle), screen), title, ScreenSlots::Style(SkinStyle::Title));
    GUI::Label(GuiLayoutHelper::LayoutRect(ScreenSlots::Slot(inUse, kText), screen), description, ScreenSlots::Style(SkinStyle::Message));
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(TextPagesScreen, GAME_ASSEMBLY, "", "TextPagesScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entryIndex, kManagedFieldPrivate)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(title, kManagedFieldPrivate)
    ZELKO_FIELD(description, kManagedFieldPrivate)
    ZELKO_FIELD(shownIndex, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(Previous, kManagedMethodPublic)
    ZELKO_METHOD(Next, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
