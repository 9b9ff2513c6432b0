/*
 * Builds the text table's position lookup and its runtime class description from one list,
 * TextTableFields.inc. That list is included several times, with ZELKO_TEXT_FIELD defined anew
 * before each use and undefined after it, so the count, the lookup and the registered fields
 * follow the same entries.
 */
#include "Game/Services/TextTable.h"
#include <cstring>
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Platform/ManagedRuntime/ManagedXml.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"

using ZelkoEngine::Object;
using ZelkoEngine::TextAsset;

namespace
{
#define ZELKO_TEXT_FIELD(POSITION, NAME) +1

// Each entry expands to +1, so a list of three entries would read 0 +1 +1 +1 = 3.
constexpr int32_t kListedFields = 0
#include "Game/Services/TextTableFields.inc"
    ;

#undef ZELKO_TEXT_FIELD

// Adding or removing an entry stops the build until kFieldCount is changed to match.
static_assert(kListedFields == TextTable::kFieldCount, "the text table has one field per position");
}

ManagedString* TextTable::GetField(int32_t position)
{
    // Two entries with the same position would be duplicate case labels and fail to compile.
    switch (position)
    {
#define ZELKO_TEXT_FIELD(POSITION, NAME) \
    case POSITION: return NAME;
#include "Game/Services/TextTableFields.inc"
#undef ZELKO_TEXT_FIELD
    }
    // Reached when no entry has the position, for instance -1.
    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

ZELKO_BEGIN_MANAGED_CLASS(TextTable, GAME_ASSEMBLY, "", "TextTable", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
#define ZELKO_TEXT_FIELD(POSITION, NAME) ZELKO_FIELD(NAME, kManagedFieldPublic)
#include "Game/Services/TextTableFields.inc"
#undef ZELKO_TEXT_FIELD
    ZELKO_METHOD(GetField, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
