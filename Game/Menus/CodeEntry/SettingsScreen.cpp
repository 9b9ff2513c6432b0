/*
 * Runs a screen in which one typed line acts as a command. Start looks up the services through the
 * scene registry and keeps the settings record that ApplyCode later changes, so it has to run
 * before a code is applied. Each OnGUI pass picks the layout set, draws the controls and stores
 * the field's text in typedText; a submit press then has ApplyCode read that text in the same
 * pass. ApplyCode changes the stores and leaves its outcome in statusText, which the label drawn
 * after the button shows.
 */
#include "Game/Menus/CodeEntry/SettingsScreen.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include <cstdint>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/PlayerPrefsApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;
using System::StringOperations;

namespace
{
bool IsSpace(char16_t c)
{
    // The range runs from tab to carriage return, so line feed, vertical tab and form feed count
    // as well; other Unicode spaces do not.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// A whole number in the form Int32.Parse reads (white space, an optional sign, decimal digits,
// white space) within the 32-bit range; false for anything else, null included.
bool ParseWhole(ManagedString* text, int32_t& value)
{
    const std::u16string_view chars = ManagedStringView(text);
    size_t i = 0;
    while (i < chars.size() && IsSpace(chars[i]))
        ++i;
    bool negative = false;
    // At most one sign is consumed: in "+-5" the minus stands where a digit is expected, so no
    // digits are counted and the text is refused.
    if (i < chars.size() && (chars[i] == u'+' || chars[i] == u'-'))
        negative = chars[i++] == u'-';
    int64_t magnitude = 0;
    size_t digits = 0;
    for (; i < chars.size() && chars[i] >= u'0' && chars[i] <= u'9'; ++i, ++digits)
    {
        magnitude = magnitude * 10 + (chars[i] - u'0');
        // The limit is 2147483648, one above INT32_MAX, because that magnitude is still valid
        // after a minus. Testing after each digit also keeps the 64-bit value from overflowing on
        // a long run of digits.
        if (magnitude > int64_t(INT32_MAX) + 1)
            return false;
    }
    while (i < chars.size() && IsSpace(chars[i]))
        ++i;
    // A digit count of 0 refuses a lone sign or blank text; an index short of the end refuses
    // "12a" and "1 2".
    if (text == nullptr || digits == 0 || i != chars.size())
        return false;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    // Here "2147483648" is refused while "-2147483648" passes as INT32_MIN. The output is written
    // only after this test, so a refused text leaves the caller's value as it was.
    if (signedValue > INT32_MAX || signedValue < INT32_MIN)
        return false;
    value = int32_t(signedValue);
    return true;
}

bool Is(ManagedString* text, const char* word)
{
    return StringOperations::Equals(text, NameText(word));
}
}

// The separator is kept twice: ApplyCode chooses its branch with the string and cuts the text with
// the character. A text holding the first but not the second would split into one part and have no
// argument.
void SettingsScreen::Ctor()
{
    typedText = Empty();
    statusText = NameText(GameNames::CodePromptText);
    separatorText = NameText(GameNames::CodeSeparatorText);
    splitCharacter = u'_';
}

// The registry comes first because the lookups go through it, and the settings come last because
// they are read from progress.
void SettingsScreen::Start()
{
    registry = FindRegistry();
    texts = TextTableOf(registry);
    onceFlags = ServiceOf<OnceFlags>(registry, &SceneRegistry::GetOnceFlagsObject);
    localizedTexts = ServiceOf<LocalizedTexts>(registry, &SceneRegistry::GetTextsObject);
    progress = ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject);
    settings = Needed(progress)->GetSettings();
}

// Skins and layouts are paired by index, so both arrays must keep the same order. OnGUI calls this
// on each pass before it reads inUse.
void SettingsScreen::ApplyLayout()
{
    ZelkoEngine::GUISkin* const skins[3] = {skin0, skin1, skin2};
    Layout* const layouts[3] = {layout0, layout1, layout2};
    ScreenSlots::Apply(skins, layouts, 3, true, inUse, kSlotCount);
}

void SettingsScreen::ApplyCode()
{
    // Failure is the starting value and only a branch that succeeds replaces it, so an unknown
    // word or a bad argument needs no handling of its own.
    const char* status = GameNames::InvalidCodeText;
    if (StringOperations::Contains(Needed(typedText), separatorText))
    {
        auto* separators = static_cast<ManagedArrayOf<char16_t>*>(NewManagedArray(ManagedClassOf<char16_t>::Get(), 1));
        separators->At<char16_t>(0) = splitCharacter;
        auto* parts = static_cast<ManagedArrayOf<ManagedString*>*>(StringOperations::Split(typedText, separators));
        ManagedString* word = parts->At<ManagedString*>(0);
        // Parts after the second are ignored: with '_' as the split character, "word_5_7" gives
        // the argument "5". "word_" gives an empty argument, which ParseWhole refuses for want of
        // digits.
        ManagedString* argument = parts->length > 1 ? parts->At<ManagedString*>(1) : nullptr;
        int32_t coins = 0;
        if (Is(word, GameNames::CoinsCodeWord) && ParseWhole(argument, coins))
        {
            // The store's counters, not a cached copy; managed addition wraps.
            CountersRecord* counters = SaveManager::LoadCounters();
            // The sum is formed unsigned because signed overflow is undefined in C++: 2147483647
            // plus 1 comes back as -2147483648.
            counters->Credits = int32_t(uint32_t(counters->Credits) + uint32_t(coins));
            SaveManager::SaveCounters(counters);
            status = GameNames::CoinsAddedText;
        }
        else if (Is(word, GameNames::LanguageCodeWord) && (Is(argument, GameNames::FirstLanguageWord) || Is(argument, GameNames::SecondLanguageWord)))
        {
            // The condition above lets just two words through, so an argument that is not the
            // first is the second: 1 stands for the first language, 0 for the second.
            const bool first = Is(argument, GameNames::FirstLanguageWord);
            const int32_t language = first ? 1 : 0;
            Needed(settings)->Language = language;
            Needed(progress)->SetSettings(settings);
            Needed(localizedTexts)->SetLanguage(language);
            status = first ? GameNames::FirstLanguageText : GameNames::SecondLanguageText;
        }
    }
    else if (Is(typedText, GameNames::ResetCodeWord))
    {
        // The store is emptied before the reload, so the flags are not read back from the old
        // entries.
        ZelkoEngine::PlayerPrefs::DeleteAll();
        Needed(onceFlags)->Reload();
        status = GameNames::ResetDoneText;
    }
    statusText = NameText(status);
}

void SettingsScreen::OnGUI()
{
    ApplyLayout();
    // Leaving here, before the group is pushed, keeps PushGroup and PopGroup paired.
    if (!Filled(inUse))
        return;
    GUI::set_depth(10);
    const Rect screen = GuiLayoutHelper::ScreenRect(Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    GUI::Box(Whole(screen), Empty(), Style(SkinStyle::Panel));
    // The field returns the edited text and keeps none itself, so the result must be stored for
    // the next pass.
    typedText = GUI::TextField(Place(inUse, kField, screen), typedText, kMaxCodeLength);
    if (GUI::Button(Place(inUse, kSubmit, screen), NameText(GameNames::CodeSubmitText)))
    {
        PlayClick();
        ApplyCode();
    }
    GUI::Label(Place(inUse, kStatus, screen), statusText, Style(SkinStyle::Value));
    if (GUI::Button(Place(inUse, kBack, screen), Text(texts, TextField::OkButton)))
    {
        PlayClick();
        // The pass goes on after the load is started, so the group is still popped.
        StartLoad(SceneNameTable::Get(SceneNameTable::kMainMenu));
    }
    GUI::PopGroup();
}

// The visibility given here is the managed one; the fields marked private are public members of
// the C++ struct.
ZELKO_BEGIN_MANAGED_CLASS(SettingsScreen, GAME_ASSEMBLY, "", "SettingsScreen", ClipMenuScreen)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(localizedTexts, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(typedText, kManagedFieldPrivate)
    ZELKO_FIELD(statusText, kManagedFieldPrivate)
    ZELKO_FIELD(separatorText, kManagedFieldPrivate)
    ZELKO_FIELD(splitCharacter, kManagedFieldPrivate)
    ZELKO_FIELD(settings, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyCode, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
