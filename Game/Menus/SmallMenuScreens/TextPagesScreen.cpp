#include "Game/Menus/SmallMenuScreens/TextPagesScreen.h"
#include "Game/Names/GameAssembly.h"
#include <algorithm>

void TextPagesScreen::Previous()
{
    entryIndex = std::clamp(entryIndex - 1, 0, kEntryCount - 1);
}

void TextPagesScreen::Next()
{
    entryIndex = std::clamp(entryIndex + 1, 0, kEntryCount - 1);
}

ZELKO_BEGIN_MANAGED_CLASS(TextPagesScreen, GAME_ASSEMBLY, "", "TextPagesScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entryIndex, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Previous, kManagedMethodPublic)
    ZELKO_METHOD(Next, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
