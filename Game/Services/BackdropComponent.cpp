/*
 * Registers the backdrop class and its two public texture fields with the managed runtime.
 */
#include "Game/Services/BackdropComponent.h"

ZELKO_BEGIN_MANAGED_CLASS(BackdropComponent, "Assembly-CSharp.dll", "", "BackdropComponent", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(texture1, kManagedFieldPublic)
    ZELKO_FIELD(texture2, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
