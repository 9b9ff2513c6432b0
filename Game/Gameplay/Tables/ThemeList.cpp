/*
 * Shows and hides the theme list's panel and finds a theme's position by its id. Start tolerates a
 * missing panel, while Show and Hide raise an error for it.
 */
#include "Game/Gameplay/Tables/ThemeList.h"
#include <cstring>
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

// Searches from the front, so the first of several equal ids wins. The answer 0 means either the
// first entry or no match; a caller that must tell them apart has to check the entry's id.
int32_t ThemeList::IndexOfId(ThemeEntryList* list, int32_t id)
{
    if (list == nullptr)
        RaiseManagedNullReference();
    for (int32_t i = 0; i < list->m_Size; ++i)
    {
        const ThemeEntry* entry = list->m_Items->At<ThemeEntry*>(i);
        // A null entry raises only if the search reaches it; a match before it returns first.
        if (entry == nullptr)
            RaiseManagedNullReference();
        if (entry->Id == id)
            return i;
    }
    return 0;
}

void ThemeList::Start()
{
    // Scenes that place the list without a panel have nothing to hide.
    if (ZelkoEngine::Object::op_Implicit(panel))
        panel->SetActive(false);
}

void ThemeList::Show()
{
    if (!ZelkoEngine::Object::op_Implicit(panel))
        RaiseManagedNullReference();
    panel->SetActive(true);
}

void ThemeList::Hide()
{
    if (!ZelkoEngine::Object::op_Implicit(panel))
        RaiseManagedNullReference();
    panel->SetActive(false);
}

ZELKO_BEGIN_MANAGED_CLASS(ThemeList, GAME_ASSEMBLY, "", "ThemeList", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(panel, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(EnumCount, kManagedMethodPublic)
    ZELKO_METHOD(Show, kManagedMethodPublic)
    ZELKO_METHOD(Hide, kManagedMethodPublic)
    ZELKO_METHOD(IndexOfId, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
