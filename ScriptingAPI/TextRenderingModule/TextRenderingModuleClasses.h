#pragma once
// The script side of fonts and the legacy on-screen text component. The engine owns the native
// font and the text component; the managed font adds the notifications that run after the
// engine rebuilt a font's glyph texture. Main thread.
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/LegacyGUIApi.h"

namespace ZelkoEngine
{
    struct Font : Object
    {
        // Runs after this font's texture was rebuilt. No arguments, no result.
        struct FontTextureRebuildCallback : System::MulticastDelegate
        {
            void Invoke() { System::InvokeManagedDelegate<void>(this); }
            ZELKO_MANAGED_CLASS();
        };
        // Runs for every font whose texture was rebuilt, with that font.
        struct TextureRebuiltHandler : System::MulticastDelegate
        {
            void Invoke(Font* font) { System::InvokeManagedDelegate<void>(this, font); }
            ZELKO_MANAGED_CLASS();
        };

        FontTextureRebuildCallback* m_TextureRebuildCallback;
        static TextureRebuiltHandler* s_TextureRebuilt;

        // A new engine font with an empty name, bound to this wrapper.
        void Ctor();
        static void Internal_CreateFont(Font* self, ManagedString* name);
        bool HasCharacter(char16_t character);
        static void add_textureRebuilt(TextureRebuiltHandler* value);
        static void remove_textureRebuilt(TextureRebuiltHandler* value);
        // Called by the engine after it rebuilt the font's texture: the listeners of every font
        // first, then the font's own callback. A null font reaches the listeners and then raises
        // NullReferenceException.
        static void InvokeTextureRebuilt_Internal(Font* font);
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(Font, m_TextureRebuildCallback) == 24, "the font's fields follow the handle");

    // The legacy screen-space text element: its text and the material it is drawn with (the
    // engine's fallback material when none is set).
    struct GUIText : GUIElement
    {
        ManagedString* get_text();
        void set_text(ManagedString* value);
        Material* get_material();
        ZELKO_MANAGED_CLASS();
    };
}
