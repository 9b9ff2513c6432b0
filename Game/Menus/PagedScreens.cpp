/*
 * Steps the entry number of one screen and the page number of another by one, stopping at both
 * ends instead of wrapping round.
 */
#include "Game/Menus/PagedScreens.h"
#include <algorithm>

#define GAME_ASSEMBLY "Assembly-CSharp.dll"

void TextPagesScreen::Previous()
{
    // At entry 0 the step gives -1, which is clamped back to 0, so a further call changes nothing.
    entryIndex = std::clamp(entryIndex - 1, 0, kEntryCount - 1);
}

void TextPagesScreen::Next()
{
    // The last entry is one less than the count: from 35 the step gives 36 and is clamped to 35.
    entryIndex = std::clamp(entryIndex + 1, 0, kEntryCount - 1);
}

void NoticePanelScreen::PreviousPage()
{
    page = std::clamp(page - 1, 0, kPageCount - 1);
}

void NoticePanelScreen::NextPage()
{
    // With three pages, page 2 is the last, and a step from it stays at 2.
    page = std::clamp(page + 1, 0, kPageCount - 1);
}

ZELKO_BEGIN_MANAGED_CLASS(TextPagesScreen, GAME_ASSEMBLY, "", "TextPagesScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entryIndex, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Previous, kManagedMethodPublic)
    ZELKO_METHOD(Next, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(NoticePanelScreen, GAME_ASSEMBLY, "", "NoticePanelScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(page, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(PreviousPage, kManagedMethodPublic)
    ZELKO_METHOD(NextPage, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
