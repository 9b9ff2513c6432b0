/*
 * Links the managed Font and GUIText classes with the engine in both directions. Script calls go
 * out through internal calls found by signature text, with the wrapper as first argument. Rebuild
 * notifications come in through InvokeTextureRebuilt_Internal, which serves a static listener list
 * shared by all fonts and then the one font's callback. The records at the end publish the members
 * under the names used for lookup.
 */
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#define TEXT_RENDERING_MODULE "ZelkoEngine.TextRenderingModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;

        // The native function is found by this text, so the compiler cannot compare its parameters
        // with the template signature; the two have to be kept in step by hand.
        ManagedInternalCall<void(Ptr, Ptr)> s_CreateFont("ZelkoEngine.Font::Internal_CreateFont(ZelkoEngine.Font,System.String)");
        ManagedInternalCall<bool(Ptr, uint16_t)> s_HasCharacter("ZelkoEngine.Font::HasCharacter(System.Char)");
        ManagedInternalCall<Ptr(Ptr)> s_GetText("ZelkoEngine.GUIText::get_text()");
        ManagedInternalCall<void(Ptr, Ptr)> s_SetText("ZelkoEngine.GUIText::set_text(System.String)");
        ManagedInternalCall<Ptr(Ptr)> s_GetMaterial("ZelkoEngine.GUIText::get_material()");
    }

    Font::TextureRebuiltHandler* Font::s_TextureRebuilt = nullptr;

    void Font::Ctor()
    {
        Object::Ctor();
        // The base constructor has run by now, and this call binds the engine font to the wrapper.
        // The null name gives a font whose name is the empty string.
        Internal_CreateFont(this, nullptr);
    }

    void Font::Internal_CreateFont(Font* self, ManagedString* name) { s_CreateFont(self, name); }

    // Asks about one UTF-16 unit. A character above U+FFFF takes two units, such as D83D DE00 for
    // U+1F600, and cannot be asked about in one call.
    bool Font::HasCharacter(char16_t character) { return s_HasCharacter(this, uint16_t(character)); }

    void Font::add_textureRebuilt(TextureRebuiltHandler* value)
    {
        // A combined delegate is a new object, so the helper gets the field's address and replaces
        // what it holds; a null field simply ends up with the first listener.
        System::CombineIntoManagedDelegateField(&s_TextureRebuilt, value, &TextureRebuiltHandler::s_ManagedClass);
    }

    void Font::remove_textureRebuilt(TextureRebuiltHandler* value)
    {
        // Removing the last listener leaves the field null, which the notification below reads as
        // no listeners.
        System::RemoveFromManagedDelegateField(&s_TextureRebuilt, value, &TextureRebuiltHandler::s_ManagedClass);
    }

    void Font::InvokeTextureRebuilt_Internal(Font* font)
    {
        // The field is read once into a local. A listener that adds or removes listeners replaces
        // the field, while this round goes on with the delegate it started with.
        if (TextureRebuiltHandler* listeners = s_TextureRebuilt)
            listeners->Invoke(font);
        // Must stay between the two calls: earlier, the listeners would not hear of a null font;
        // later, the field read below would go through a null pointer.
        if (font == nullptr)
            RaiseManagedNullReference();
        if (FontTextureRebuildCallback* callback = font->m_TextureRebuildCallback)
            callback->Invoke();
    }

    ManagedString* GUIText::get_text() { return static_cast<ManagedString*>(s_GetText(this)); }
    void GUIText::set_text(ManagedString* value) { s_SetText(this, value); }
    // This cast adjusts no address, so it relies on the ManagedObject part lying at the very start
    // of Material.
    Material* GUIText::get_material() { return reinterpret_cast<Material*>(s_GetMaterial(this)); }
}

using namespace ZelkoEngine;

// Some published names differ from the C++ ones: s_TextureRebuilt is known as "textureRebuilt" and
// Ctor as ".ctor", so a lookup by name has to use those.
ZELKO_BEGIN_MANAGED_CLASS(Font, TEXT_RENDERING_MODULE, "ZelkoEngine", "Font", ZelkoEngine::Object)
    ZELKO_FIELD(m_TextureRebuildCallback, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Font::s_TextureRebuilt, "textureRebuilt", kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Internal_CreateFont, kManagedMethodPrivate)
    ZELKO_METHOD(HasCharacter, kManagedMethodPublic)
    ZELKO_METHOD(add_textureRebuilt, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(remove_textureRebuilt, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(InvokeTextureRebuilt_Internal, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(Font::FontTextureRebuildCallback, Font, "FontTextureRebuildCallback", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(Font::TextureRebuiltHandler, Font, "TextureRebuiltHandler", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GUIText, TEXT_RENDERING_MODULE, "ZelkoEngine", "GUIText", GUIElement)
    ZELKO_METHOD(get_text, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_text, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_material, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()
