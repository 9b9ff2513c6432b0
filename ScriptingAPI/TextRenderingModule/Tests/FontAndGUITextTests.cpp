// The managed font over the engine's font (creation, the character test, the rebuild
// notifications the engine sends after it rebuilt a texture) and the legacy text element over
// doubles registered under its internal calls' names (its engine class comes later).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/TextRenderingScriptingClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

#define TEST_ASSEMBLY "Assembly-CSharp.dll"

namespace Z = ZelkoEngine;

namespace FontTests
{
    // Static receivers recording the order of the notifications.
    struct Receivers : ManagedObject
    {
        // Shared by the static receivers, so it outlives a test; SetUp empties it, and a test that
        // notifies twice must clear it in between or the second expectation also sees the first
        // run's entries.
        static std::vector<std::string> s_Calls;
        static void OnAnyFont(Z::Font* font) { s_Calls.push_back(font != nullptr ? "listener" : "listener(null)"); }
        static void OnAnyFontAgain(Z::Font*) { s_Calls.push_back("second listener"); }
        static void OnOwnFont() { s_Calls.push_back("own"); }
        static void OnOwnFontAgain() { s_Calls.push_back("own again"); }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<std::string> Receivers::s_Calls;
}

// Handler finds a receiver by its text name through this record, so a new receiver has to be
// listed here as well as declared above.
ZELKO_BEGIN_MANAGED_CLASS(FontTests::Receivers, TEST_ASSEMBLY, "FontTests", "Receivers", ManagedObject)
    ZELKO_METHOD(OnAnyFont, kManagedMethodPublic)
    ZELKO_METHOD(OnAnyFontAgain, kManagedMethodPublic)
    ZELKO_METHOD(OnOwnFont, kManagedMethodPublic)
    ZELKO_METHOD(OnOwnFontAgain, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
using FontTests::Receivers;

// Binds a receiver to a delegate of the requested type. The receivers are static, so no target
// object is passed. The method is named by a string, so the compiler cannot check that its
// parameters match those of the delegate's Invoke.
template<class D> D* Handler(const char* method)
{
    return static_cast<D*>(System::CreateManagedDelegateByName(&D::s_ManagedClass, nullptr, &Receivers::s_ManagedClass, method));
}

// Needs a wrapper whose handle is set: the handle is dereferenced unchecked, so a font that was
// never constructed or whose engine font is gone must not be passed.
TextRendering::Font& Native(Z::Font* font) { return *static_cast<TextRendering::Font*>(font->m_CachedPtr); }

class ManagedFont : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the first NewFont, because the managed constructor reaches the engine
        // through a registered internal call.
        RegisterAllInternalCalls();
        Receivers::s_Calls.clear();
        Z::Font::s_TextureRebuilt = nullptr;
    }
    void TearDown() override
    {
        Z::Font::s_TextureRebuilt = nullptr;
        // Only the engine fonts are deleted here, not the wrappers. A test may already have
        // destroyed one; its wrapper is expected to hold a null handle by then, and the check
        // keeps it from being deleted twice.
        for (Z::Font* font : m_Fonts)
            if (font->m_CachedPtr != nullptr)
                DeleteObject(&Native(font));
    }
    // Allocates the wrapper and then runs the constructor by hand, which is what fills the handle.
    // The font is remembered for TearDown, so callers never delete it themselves.
    Z::Font* NewFont()
    {
        auto* font = static_cast<Z::Font*>(AllocateManagedObject(&Z::Font::s_ManagedClass));
        font->Ctor();
        m_Fonts.push_back(font);
        return font;
    }
    std::vector<Z::Font*> m_Fonts;
};

TEST_F(ManagedFont, TheConstructorBindsANewUnnamedEngineFontAndTheCharacterTestAsksIt)
{
    Z::Font* font = NewFont();
    ASSERT_NE(font->m_CachedPtr, nullptr);
    TextRendering::Font& native = Native(font);
    EXPECT_STREQ(native.GetName(), "");
    EXPECT_FALSE(native.IsDynamic());
    EXPECT_EQ(GetOrCreateScriptingWrapper(&native), font) << "the engine font leads back to this wrapper";
    // The second font is reached only through this expression, yet TearDown still deletes it
    // because NewFont recorded it.
    EXPECT_NE(NewFont()->m_CachedPtr, font->m_CachedPtr) << "each constructor makes its own engine font";

    EXPECT_FALSE(font->HasCharacter(u'A'));
    TextRendering::CharacterInfo glyph;
    glyph.index = 'A';
    glyph.advance = 5;
    native.GetCore().m_CharacterRects.push_back(glyph);
    // The glyph was pushed straight into the list, so the lookup has to be rebuilt, for the font's
    // own size, before the character test is asked again.
    native.GetCore().RebuildGlyphLookup(native.m_FontSize);
    EXPECT_TRUE(font->HasCharacter(u'A'));
    EXPECT_FALSE(font->HasCharacter(u'B'));

    // A destroyed engine font raises before anything is asked.
    DeleteObject(&native);
    // Searching backwards from position 0 can match only at index 0, so a result of 0 means the
    // text starts with the exception's name; whatever follows the name does not matter.
    EXPECT_EQ(RaisedBy([&] { font->HasCharacter(u'A'); }).rfind("NullReferenceException", 0), 0u);
}

TEST_F(ManagedFont, ARebuildReachesEveryFontsListenersBeforeTheFontsOwnCallbacks)
{
    ASSERT_NE(GetTextRenderingScriptingClasses().font_InvokeTextureRebuilt_Internal, nullptr)
        << "the engine finds the notification by name";
    Z::Font* font = NewFont();
    Z::Font* other = NewFont();
    Z::Font::add_textureRebuilt(Handler<Z::Font::TextureRebuiltHandler>("OnAnyFont"));
    Z::Font::add_textureRebuilt(Handler<Z::Font::TextureRebuiltHandler>("OnAnyFontAgain"));
    // The field takes one delegate, so two callbacks are combined into a chain that runs in the
    // order of the arguments. It is set on the first font alone, which lets the second font show
    // that the callback is per font.
    font->m_TextureRebuildCallback = static_cast<Z::Font::FontTextureRebuildCallback*>(System::CombineManagedDelegates(
        Handler<Z::Font::FontTextureRebuildCallback>("OnOwnFont"), Handler<Z::Font::FontTextureRebuildCallback>("OnOwnFontAgain")));

    // Starts from the engine font, so the whole path is covered: the engine's notification, the
    // managed entry point found by name, then the delegates.
    Native(font).NotifyTextureRebuilt();
    EXPECT_EQ(Receivers::s_Calls, (std::vector<std::string>{"listener", "second listener", "own", "own again"}));

    Receivers::s_Calls.clear();
    Native(other).NotifyTextureRebuilt();
    EXPECT_EQ(Receivers::s_Calls, (std::vector<std::string>{"listener", "second listener"})) << "another font's callback stays quiet";

    // A removed listener hears no more; with none left only the font's own callbacks run.
    Receivers::s_Calls.clear();
    // Puts the two-listener chain aside and starts from null, so that adding and removing a single
    // listener can be seen to bring the field back to null.
    Z::Font::TextureRebuiltHandler* listeners = Z::Font::s_TextureRebuilt;
    Z::Font::s_TextureRebuilt = nullptr;
    Z::Font::add_textureRebuilt(Handler<Z::Font::TextureRebuiltHandler>("OnAnyFont"));
    // The delegate to remove comes from its own Handler call and not from a kept pointer, so the
    // test counts on removal comparing the bound method, as .NET delegates do.
    Z::Font::remove_textureRebuilt(Handler<Z::Font::TextureRebuiltHandler>("OnAnyFont"));
    // An emptied list has to be null and not an empty delegate, because the notification uses the
    // null test to decide whether anyone listens.
    EXPECT_EQ(Z::Font::s_TextureRebuilt, nullptr);
    Native(font).NotifyTextureRebuilt();
    EXPECT_EQ(Receivers::s_Calls, (std::vector<std::string>{"own", "own again"}));
    Z::Font::s_TextureRebuilt = listeners;
}

TEST_F(ManagedFont, ANullFontReachesTheListenersAndThenRaises)
{
    Z::Font::add_textureRebuilt(Handler<Z::Font::TextureRebuiltHandler>("OnAnyFont"));
    // Calls the entry point directly, since a null font has no engine object to start from. The
    // raise is caught by RaisedBy, so the next line can still see that the listener ran first.
    EXPECT_EQ(RaisedBy([] { Z::Font::InvokeTextureRebuilt_Internal(nullptr); }).rfind("NullReferenceException", 0), 0u);
    EXPECT_EQ(Receivers::s_Calls, (std::vector<std::string>{"listener(null)"}));

    // Without listeners or a callback a rebuild tells no one and raises nothing.
    Z::Font::s_TextureRebuilt = nullptr;
    // RaisedBy gives "returned" when the call ends without an exception. The new font's callback
    // field was never assigned, so both null tests of the notification are taken.
    EXPECT_EQ(RaisedBy([&] { Z::Font::InvokeTextureRebuilt_Internal(NewFont()); }), "returned");
}

// ---- the legacy text element over doubles ------------------------------------------------------

struct TextRecord
{
    // The element the text was last set on. The getters answer only for this one and give null for
    // any other, so a wrapper passed wrongly shows up as a missing value.
    ManagedObject* self = nullptr;
    ManagedObject* text = nullptr;
    ManagedObject* material = nullptr;
};
TextRecord s_Text;

ManagedObject* GetText(ManagedObject* self)
{
    return self == s_Text.self ? s_Text.text : nullptr;
}
void SetText(ManagedObject* self, ManagedObject* text)
{
    // The temporary is built before the assignment, so the material already in the record is
    // carried over; without it, setting the text would lose the material the test put there.
    s_Text = TextRecord{self, text, s_Text.material};
}
ManagedObject* GetMaterial(ManagedObject* self) { return self == s_Text.self ? s_Text.material : nullptr; }

TEST(ManagedGUIText, TextAndMaterialAreTheEngines)
{
    AddManagedInternalCall("ZelkoEngine.GUIText::get_text", reinterpret_cast<const void*>(&GetText), 0);
    AddManagedInternalCall("ZelkoEngine.GUIText::set_text", reinterpret_cast<const void*>(&SetText), 0);
    AddManagedInternalCall("ZelkoEngine.GUIText::get_material", reinterpret_cast<const void*>(&GetMaterial), 0);
    s_Text = TextRecord();
    auto* text = static_cast<Z::GUIText*>(AllocateManagedObject(&Z::GUIText::s_ManagedClass));
    // No engine object stands behind this element, so the handle points at the wrapper itself just
    // to be non-null. The doubles compare wrapper addresses and never follow it.
    text->m_CachedPtr = text;
    auto* material = static_cast<Z::Material*>(AllocateManagedObject(&Z::Material::s_ManagedClass));
    // Set while the record's self is still null, so get_material would give null at this point; it
    // answers only after set_text has recorded the element.
    s_Text.material = material;

    ManagedString* score = NewManagedString("Score 12", 8);
    text->set_text(score);
    EXPECT_EQ(s_Text.self, text);
    // Compares addresses: the very string object that went in has to come back, not an equal copy.
    EXPECT_EQ(text->get_text(), score);
    EXPECT_EQ(text->get_material(), material);
    s_Text = TextRecord();
}
}
