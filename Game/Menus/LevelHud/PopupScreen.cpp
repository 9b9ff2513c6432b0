/*
 * Builds the popup's message from a template and an entry's text, and keeps it with the mode and
 * entry for GetMessage and GetMode to hand out.
 */
#include "Game/Menus/LevelHud/PopupScreen.h"
#include <cstring>
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ProfileRecord.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

void PopupScreen::ShowEntry(int32_t shownMode, ProfileRecord* shownEntry)
{
    // Checked before any field is written, so a failed call leaves the previous mode, entry and
    // message together.
    if (shownEntry == nullptr || templateText == nullptr)
        RaiseManagedNullReference();
    mode = shownMode;
    entry = shownEntry;
    const char* token = GameNames::HintPlaceholderToken;
    // An entry without text still gives a message: the token is replaced by a string of length 0.
    ManagedString* text = shownEntry->Text1 != nullptr ? shownEntry->Text1 : NewManagedString("", 0);
    message = System::StringOperations::Replace(templateText, NewManagedString(token, std::strlen(token)), text);
}

ZELKO_BEGIN_MANAGED_CLASS(PopupScreen, GAME_ASSEMBLY, "", "PopupScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(templateText, kManagedFieldPublic)
    ZELKO_FIELD(mode, kManagedFieldPrivate)
    ZELKO_FIELD(entry, kManagedFieldPrivate)
    ZELKO_FIELD(message, kManagedFieldPrivate)
    ZELKO_METHOD(ShowEntry, kManagedMethodPublic)
    ZELKO_METHOD(GetMessage, kManagedMethodPublic)
    ZELKO_METHOD(GetMode, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
