#pragma once
// Each language has an XML text asset, read whole into a TextTable whose fields the screens read,
// and searched by key for the keyed texts (the elements under GameNames::KeyedTextPathPrefix,
// parsed afresh on every lookup), plus one long plain text. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/SmallCoreClasses.h"

// The texts of one language, one field per position (TextTableFields.inc); a text missing from
// the asset stays null.
struct TextTable : ManagedObject
{
#define ZELKO_TEXT_FIELD(POSITION, NAME) ManagedString* NAME;
#include "Game/Services/TextTableFields.inc"
#undef ZELKO_TEXT_FIELD

    static constexpr int32_t kFieldCount = 105;
    // The text at a position; raises IndexOutOfRangeException outside 0 to kFieldCount - 1.
    ManagedString* GetField(int32_t position);
    ZELKO_MANAGED_CLASS();
};

// The table's positions by field name, for the screens that show a fixed text.
enum class TextField : int32_t
{
#define ZELKO_TEXT_FIELD(POSITION, NAME) NAME = POSITION,
#include "Game/Services/TextTableFields.inc"
#undef ZELKO_TEXT_FIELD
};
