/*
 * Gives menu screens shared steps for choosing layouts, drawing icons, playing clicks and leaving
 * once. The layout functions work on arrays of descriptor pointers and go through SlotOf for null
 * and range checks. They store the pointers themselves, so the arrays end up sharing the same
 * descriptors.
 */
#include "Game/Menus/MenuScreenParts.h"
#include <cstring>
#include <string>
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"

using ScriptSupport::Needed;

namespace MenuScreenParts
{
GuiRectSpec* SlotOf(Layout* layout, int32_t slot)
{
    Needed(layout);
    if (slot < 0 || slot >= layout->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return layout->At<GuiRectSpec*>(slot);
}

bool BeginLeavingOnce(bool& busy, LoadingOverlay* overlay, SoundEffects* soundEffects)
{
    // The flag is set on the first call, so a second click returns here with no second overlay
    // call or click sound.
    if (busy)
        return false; // an earlier click of this screen is already on its way out
    busy = true;
    Needed(overlay)->Show(true);
    Needed(soundEffects)->PlayClick();
    return true;
}

void ApplyInlineSets(ZelkoEngine::GUISkin* const (&skins)[4], Layout* const (&layouts)[4], Layout* inUse, int32_t slots)
{
    // The class indexes both four-element arrays directly, so it has to be 0 to 3. With slots at
    // 3, entries 0 to 2 of inUse are replaced and later ones stay.
    const int32_t deviceClass = ScreenSizeHelper::GetDeviceClass();
    ZelkoEngine::GUI::set_skin(skins[deviceClass]);
    for (int32_t slot = 0; slot < slots; ++slot)
        Needed(inUse)->At<GuiRectSpec*>(slot) = SlotOf(layouts[deviceClass], slot);
}

void CopyInUse(std::initializer_list<Layout*> layouts, Layout* inUse, std::initializer_list<int32_t> slots)
{
    for (Layout* layout : layouts)
        for (int32_t slot : slots)
        {
            // Called only for its checks on the destination; the store below relies on them.
            SlotOf(layout, slot);
            layout->At<GuiRectSpec*>(slot) = SlotOf(inUse, slot);
        }
}

void PlayOnOwnSource(ZelkoEngine::MonoBehaviour* screen, ZelkoEngine::AudioClip* clip)
{
    Needed(screen->GetComponent<ZelkoEngine::AudioSource>())->PlayOneShot(clip);
}

void DrawIconInside(const ZelkoEngine::Rect& button, GuiRectSpec* icon, ZelkoEngine::Texture* texture)
{
    ZelkoEngine::GUI::PushGroup(button);
    ZelkoEngine::GUI::DrawTexture(GuiLayoutHelper::LayoutRect(icon, button), texture, 2);
    ZelkoEngine::GUI::PopGroup();
}

ManagedString* FormatValue(ManagedObject* boxed, const char* format)
{
    std::u16string text;
    // Each char of the format is widened on its own, so the format should be plain ASCII.
    AppendManagedValueText(text, boxed, std::u16string(format, format + std::strlen(format)));
    return NewManagedStringUtf16(text.data(), int32_t(text.size()));
}
}
