/*
 * Registers the serializable ThemeEntry type and its public fields with the managed runtime.
 */
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"

using namespace ScriptSupport;

// Derives from ManagedObject, so entries live in a list and are not attached to scene objects.
// Registered names must match the struct's members, which ThemeAssets also reads by name.
ZELKO_BEGIN_MANAGED_CLASS(ThemeEntry, GAME_ASSEMBLY, "", "ThemeEntry", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(Id, kManagedFieldPublic)
    ZELKO_FIELD(Tint, kManagedFieldPublic)
    ZELKO_FIELD(Extra, kManagedFieldPublic)
    ZELKO_FIELD(Material1, kManagedFieldPublic)
    ZELKO_FIELD(Material2, kManagedFieldPublic)
    ZELKO_FIELD(VariantMaterial2, kManagedFieldPublic)
    ZELKO_FIELD(VariantMaterial1, kManagedFieldPublic)
    ZELKO_FIELD(VariantMaterial0, kManagedFieldPublic)
    ZELKO_FIELD(Material3, kManagedFieldPublic)
    ZELKO_FIELD(Texture1, kManagedFieldPublic)
    ZELKO_FIELD(Texture2, kManagedFieldPublic)
    ZELKO_FIELD(Texture3, kManagedFieldPublic)
    ZELKO_FIELD(Texture4, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
