/*
 * Gives the theme sources one macro that copies a catalogue entry's look into a set of variables
 * sharing a name prefix.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Services/ScriptSupport.h"

using namespace ScriptSupport;

// ENTRY is evaluated once, into entry_, and goes through Needed before the first read. PREFIX is
// pasted onto each name, so a PREFIX of own writes ownColor from Tint, ownTexture1 from Texture1
// and so on; all eleven targets must exist where the macro is used. Textures and materials are
// copied as pointers, so the set shares them with the entry. Id and Extra are left out. The
// do/while (false) makes it one statement, ended by the caller's semicolon, even under an if
// without braces.
#define ZELKO_COPY_THEME_SET(PREFIX, ENTRY)                                                                          \
    do                                                                                                               \
    {                                                                                                                \
        ThemeEntry* entry_ = Needed(ENTRY);                                                                          \
        PREFIX##Color = entry_->Tint;                                                                                \
        PREFIX##Texture1 = entry_->Texture1;                                                                         \
        PREFIX##Texture2 = entry_->Texture2;                                                                         \
        PREFIX##Texture3 = entry_->Texture3;                                                                         \
        PREFIX##Texture4 = entry_->Texture4;                                                                         \
        PREFIX##Material1 = entry_->Material1;                                                                       \
        PREFIX##Material2 = entry_->Material2;                                                                       \
        PREFIX##VariantMaterial2 = entry_->VariantMaterial2;                                                         \
        PREFIX##VariantMaterial1 = entry_->VariantMaterial1;                                                         \
        PREFIX##VariantMaterial0 = entry_->VariantMaterial0;                                                         \
        PREFIX##Material3 = entry_->Material3;                                                                       \
    } while (false)
