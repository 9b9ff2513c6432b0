// The managed texture classes over test doubles registered under the texture internal calls'
// names: the doubles keep a readable flag and record what they were asked, and bind each created
// wrapper to a named engine object (a 2D texture to an engine texture of its size), so the
// texture's name reaches the exceptions.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/TextureApi.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace Z = ZelkoEngine;
// Wrappers are handled as plain managed object pointers here, whatever texture class they belong
// to, so one set of doubles and one map can serve all three kinds.
typedef ManagedObject* Ptr;

// Texture format number given to the texture-format constructors. The two-argument 2D constructor
// is expected to end up with the same graphics format as this number with sRGB.
constexpr int32_t kRGBA32 = 4;

// What a creation double was asked for, kept per wrapper. Depth stays 0 for 2D textures, native
// stays null for arrays and volumes, and readable starts true until ApplyImpl clears it.
struct FakeTexture
{
    int32_t width = 0, height = 0, depth = 0, format = 0, flags = 0;
    void* native = nullptr;
    bool readable = true;
};

// All the state the doubles share. Functions registered as internal calls carry no context of
// their own, so the state lives in one global that SetUp and TearDown replace with a fresh value.
struct TextureEngine
{
    // Keyed by wrapper address. Looking up with operator[] adds a default, readable entry for a
    // wrapper not seen before.
    std::map<Ptr, FakeTexture> textures;
    // One line of text per call, in call order, so that a test can compare a whole sequence at
    // once. The readable and size queries are not logged.
    std::vector<std::string> calls;
    // Engine objects created by the doubles, which TearDown deletes.
    std::vector<Object*> made;
    // Set to false to make all three creation doubles answer that the engine refused.
    bool createSucceeds = true;
    // The array from the latest SetPixels call, compared by address.
    Ptr lastColors = nullptr;
};
TextureEngine s_Textures;

// Connects the wrapper to a new TextAsset with the given name and records it for deletion. Arrays
// and volumes use this; a 2D texture gets a real Texture2D in Create2D instead.
void Bind(Ptr self, const char* name)
{
    TextAsset* object = CreateObject<TextAsset>();
    object->SetName(name);
    ConnectScriptingWrapperToObject(self, object);
    s_Textures.made.push_back(object);
}

// The call is logged before the failure switch is read, so a refused creation still shows in the
// log but leaves no entry and no bound object.
bool Create2D(Ptr self, int32_t width, int32_t height, int32_t format, int32_t flags, void* native)
{
    s_Textures.calls.push_back("create 2D " + std::to_string(width) + "x" + std::to_string(height));
    if (!s_Textures.createSucceeds)
        return false;
    FakeTexture& texture = s_Textures.textures[self];
    texture.width = width;
    texture.height = height;
    texture.format = format;
    texture.flags = flags;
    texture.native = native;
    // Bound to an engine texture of its size, so that its size reads the same through the
    // engine's own calls (a slot another test bound to them first stays bound) as through the
    // doubles.
    Texture2D* object = CreateObject<Texture2D>();
    // The refusal test looks for this name in the exception text.
    object->SetName("Placeholder");
    // A zero or negative size skips the allocation, yet creation still reports success. The
    // storage is always kTexFormatRGBA32; the requested format is kept only in the record above.
    if (width > 0 && height > 0)
        object->ValidateAndAllocate(width, height, kTexFormatRGBA32, 0, 1, 1);
    ConnectScriptingWrapperToObject(self, object);
    s_Textures.made.push_back(object);
    return true;
}
// Shared body of the array and volume doubles. The kind is both the word in the log and the bound
// object's name: an array of three 4x4 slices logs "create array 4x4x3".
bool CreateDeep(const char* kind, Ptr self, int32_t width, int32_t height, int32_t depth, int32_t format, int32_t flags)
{
    s_Textures.calls.push_back(std::string("create ") + kind + " " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                               std::to_string(depth));
    if (!s_Textures.createSucceeds)
        return false;
    FakeTexture& texture = s_Textures.textures[self];
    texture.width = width;
    texture.height = height;
    texture.depth = depth;
    texture.format = format;
    texture.flags = flags;
    Bind(self, kind);
    return true;
}
// The internal call's signature has no room for the kind, hence one small adapter for each class.
bool CreateArray(Ptr self, int32_t w, int32_t h, int32_t d, int32_t format, int32_t flags) { return CreateDeep("array", self, w, h, d, format, flags); }
bool Create3D(Ptr self, int32_t w, int32_t h, int32_t d, int32_t format, int32_t flags) { return CreateDeep("3D", self, w, h, d, format, flags); }
// A slot bound to a double stays bound for the whole process, so the size doubles answer for
// the textures they made and hand every other texture (other tests' real ones) to the engine's
// own calls.
typedef int32_t (*SizeCall)(Ptr);
SizeCall s_EngineWidth = nullptr;
SizeCall s_EngineHeight = nullptr;
// The address is cast to the size getters' type, so the name must belong to a call that takes one
// object and returns int32_t.
SizeCall EngineCall(const char* name)
{
    return reinterpret_cast<SizeCall>(reinterpret_cast<uintptr_t>(ResolveManagedInternalCall(name, 0)));
}
// Uses find and not operator[], because inserting an entry here would make a foreign texture look
// like one of the doubles' own, with width 0.
int32_t DataWidth(Ptr self)
{
    const auto made = s_Textures.textures.find(self);
    return made != s_Textures.textures.end() ? made->second.width : s_EngineWidth(self);
}
int32_t DataHeight(Ptr self)
{
    const auto made = s_Textures.textures.find(self);
    return made != s_Textures.textures.end() ? made->second.height : s_EngineHeight(self);
}
// A wrapper without an entry gets a default one and so answers true.
bool IsReadable(Ptr self) { return s_Textures.textures[self].readable; }
// Booleans arrive as 0 or 1 and are logged as digits, so Apply() gives "apply 1 0". Readability
// can only be taken away here, never given back.
void ApplyImpl(Ptr self, int32_t updateMipmaps, int32_t makeNoLongerReadable)
{
    s_Textures.calls.push_back("apply " + std::to_string(updateMipmaps) + " " + std::to_string(makeNoLongerReadable));
    if (makeNoLongerReadable != 0)
        s_Textures.textures[self].readable = false;
}
// std::to_string prints six decimals, so a red of 1 is logged as "r 1.000000".
void SetPixelImpl(Ptr, int32_t image, int32_t x, int32_t y, const Z::Color* color)
{
    s_Textures.calls.push_back("pixel " + std::to_string(image) + " " + std::to_string(x) + "," + std::to_string(y) + " r " +
                               std::to_string(color->r));
}
// Keeps the array's address and never reads its elements, which lets the test pass the same four
// colours with a block of any size.
void SetPixelsImpl(Ptr, int32_t x, int32_t y, int32_t w, int32_t h, Ptr colors, int32_t mip, int32_t frame)
{
    s_Textures.lastColors = colors;
    s_Textures.calls.push_back("pixels " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                               std::to_string(h) + " mip " + std::to_string(mip) + " frame " + std::to_string(frame));
}
// The rectangle's size is cut to whole numbers for the log, and its origin is not recorded.
void ReadPixelsImpl(Ptr, const Z::Rect* source, int32_t x, int32_t y, int32_t recalculate)
{
    s_Textures.calls.push_back("read " + std::to_string(int(source->m_Width)) + "x" + std::to_string(int(source->m_Height)) + " to " +
                               std::to_string(x) + "," + std::to_string(y) + " mips " + std::to_string(recalculate));
}

// The cast to a bare address drops the signature, so a double must match the parameter list the
// call is made with; the compiler will not notice a mismatch.
template<class F> void Double(const char* name, F function) { AddManagedInternalCall(name, reinterpret_cast<const void*>(function), 0); }

// Allocates the wrapper only. No constructor runs, so each test calls Ctor itself.
template<class T> T* New() { return static_cast<T*>(AllocateManagedObject(&T::s_ManagedClass)); }

class TextureApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Puts the engine's own calls in the table, which the size lookups below rely on.
        RegisterAllInternalCalls();
        s_Textures = TextureEngine();
        Double("ZelkoEngine.Texture2D::Internal_CreateImpl", &Create2D);
        Double("ZelkoEngine.Texture2DArray::Internal_CreateImpl", &CreateArray);
        Double("ZelkoEngine.Texture3D::Internal_CreateImpl", &Create3D);
        // Looked up ahead of registering the size doubles. If these pointers led to the doubles
        // themselves, a wrapper absent from the map would send DataWidth back into itself without
        // end.
        s_EngineWidth = EngineCall("ZelkoEngine.Texture::GetDataWidth()");
        s_EngineHeight = EngineCall("ZelkoEngine.Texture::GetDataHeight()");
        Double("ZelkoEngine.Texture::GetDataWidth", &DataWidth);
        Double("ZelkoEngine.Texture::GetDataHeight", &DataHeight);
        Double("ZelkoEngine.Texture2D::IsReadable", &IsReadable);
        Double("ZelkoEngine.Texture2D::ApplyImpl", &ApplyImpl);
        Double("ZelkoEngine.Texture2D::SetPixelImpl_Injected", &SetPixelImpl);
        Double("ZelkoEngine.Texture2D::SetPixelsImpl", &SetPixelsImpl);
        Double("ZelkoEngine.Texture2D::ReadPixelsImpl_Injected", &ReadPixelsImpl);
    }
    void TearDown() override
    {
        // The objects go before the reset, which discards the only list of them.
        for (Object* object : s_Textures.made)
            DeleteObject(object);
        s_Textures = TextureEngine();
    }
};

TEST_F(TextureApi, TheTwoArgumentTextureIsReadableWithMipsInSRGBAndItsPixelMembersReachTheEngine)
{
    auto* texture = New<Z::Texture2D>();
    texture->Ctor(2, 2);
    // A std::map keeps its elements in place, so this reference outlives later insertions.
    const FakeTexture& made = s_Textures.textures[texture];
    EXPECT_EQ(made.format, Z::Experimental::Rendering::GraphicsFormatUtility::GetGraphicsFormat(kRGBA32, true));
    EXPECT_EQ(made.flags, 1) << "a mip chain";
    EXPECT_EQ(made.native, nullptr);
    EXPECT_TRUE(texture->get_isReadable());
    EXPECT_EQ(texture->get_width(), 2);
    EXPECT_EQ(texture->get_height(), 2);

    auto* colors = static_cast<ManagedArrayOf<Z::Color>*>(NewManagedArray(&Z::Color::s_ManagedClass, 4));
    texture->SetPixel(1, 0, Z::Color{1, 0, 0, 1});
    texture->SetPixels(colors);
    // The double does not validate, so level 2 is enough to show that the mip argument is passed
    // through unchanged.
    texture->SetPixels(1, 1, 1, 1, colors, 2);
    texture->ReadPixels(Z::Rect{0, 0, 2, 2}, 0, 0);
    texture->ReadPixels(Z::Rect{0, 0, 1, 1}, 1, 1, false);
    texture->Apply();
    EXPECT_EQ(s_Textures.lastColors, colors);
    // One exact list checks order and defaults together: SetPixel adds image 0, the short
    // SetPixels adds 0,0 2x2 mip 0, the short ReadPixels adds mips 1, and Apply() adds 1 0.
    EXPECT_EQ(s_Textures.calls, (std::vector<std::string>{"create 2D 2x2", "pixel 0 1,0 r 1.000000", "pixels 0,0 2x2 mip 0 frame 0",
                                                          "pixels 1,1 1x1 mip 2 frame 0", "read 2x2 to 0,0 mips 1",
                                                          "read 1x1 to 1,1 mips 0", "apply 1 0"}));
    EXPECT_TRUE(texture->get_isReadable());

    // Made unreadable, every pixel member refuses before the engine is asked.
    texture->Apply(false, true);
    // Forgets the Apply that removed readability, so an empty log below means that no refused
    // member reached the engine.
    s_Textures.calls.clear();
    // RaisedBy gives the exception's type and message as text, or "returned" when nothing was
    // raised. This first refusal is the reference for the other three members.
    const std::string refused = RaisedBy([&] { texture->SetPixel(0, 0, Z::Color{}); });
    EXPECT_EQ(refused.find("ZelkoException: "), 0u) << refused;
    EXPECT_NE(refused.find("'Placeholder'"), std::string::npos) << "names the texture: " << refused;
    EXPECT_EQ(RaisedBy([&] { texture->SetPixels(colors); }), refused);
    EXPECT_EQ(RaisedBy([&] { texture->Apply(); }), refused);
    EXPECT_EQ(RaisedBy([&] { texture->ReadPixels(Z::Rect{0, 0, 1, 1}, 0, 0); }), refused);
    EXPECT_TRUE(s_Textures.calls.empty());

    // Finding the type name at position 0 fixes which exception is raised and leaves its message
    // open.
    EXPECT_EQ(RaisedBy([&] { texture->set_width(4); }).find("NotImplementedException"), 0u);
    EXPECT_EQ(RaisedBy([&] { texture->set_height(4); }).find("NotImplementedException"), 0u);
    EXPECT_EQ(RaisedBy([] { Z::Texture::CreateNonReadableException(nullptr); }).find("NullReferenceException"), 0u);
    // The factory only builds the exception; raising it is left to the caller, as RequireReadable
    // does.
    Z::ZelkoException* made2 = nullptr;
    EXPECT_EQ(RaisedBy([&] { made2 = Z::Texture::CreateNonReadableException(texture); }), "returned") << "made, not raised";
    EXPECT_NE(made2, nullptr);
}

TEST_F(TextureApi, TextureFormatConstructorsMapTheFormatAndFailedCreationsRaise)
{
    namespace R = Z::Experimental::Rendering;
    // Only the address matters: it has to arrive unchanged, and the double does not read through
    // it.
    int handle = 0;
    auto* linear = New<Z::Texture2D>();
    // The last two flags are mipChain false and linear true, which should give flags 0 and the
    // format without sRGB.
    linear->Ctor(8, 4, kRGBA32, false, true, &handle);
    EXPECT_EQ(s_Textures.textures[linear].format, R::GraphicsFormatUtility::GetGraphicsFormat(kRGBA32, false));
    EXPECT_EQ(s_Textures.textures[linear].flags, 0);
    EXPECT_EQ(s_Textures.textures[linear].native, &handle);
    auto* plain = New<Z::Texture2D>();
    plain->Ctor(8, 4, kRGBA32, true);
    EXPECT_EQ(s_Textures.textures[plain].format, R::GraphicsFormatUtility::GetGraphicsFormat(kRGBA32, true));

    auto* array = New<Z::Texture2DArray>();
    array->Ctor(4, 4, 3, kRGBA32, true, false);
    EXPECT_EQ(s_Textures.textures[array].format, R::GraphicsFormatUtility::GetGraphicsFormat(kRGBA32, true));
    EXPECT_EQ(s_Textures.textures[array].depth, 3);
    auto* volume = New<Z::Texture3D>();
    // The bool as fifth argument selects the texture-format constructor; an int there would select
    // the graphics-format one.
    volume->Ctor(4, 4, 2, kRGBA32, false);
    EXPECT_EQ(s_Textures.textures[volume].format, R::GraphicsFormatUtility::GetGraphicsFormat(kRGBA32, false)) << "never sRGB";

    s_Textures.createSucceeds = false;
    const std::string failed2D = RaisedBy([] { New<Z::Texture2D>()->Ctor(2, 2); });
    const std::string failed3D = RaisedBy([] { New<Z::Texture3D>()->Ctor(2, 2, 2, kRGBA32, false); });
    const std::string failedArray = RaisedBy([] { New<Z::Texture2DArray>()->Ctor(2, 2, 2, kRGBA32, false); });
    EXPECT_EQ(failed2D.find("ZelkoException: "), 0u) << failed2D;
    EXPECT_EQ(failed3D, failed2D) << "one text for 2D and volume textures";
    EXPECT_EQ(failedArray.find("ZelkoException: "), 0u) << failedArray;
    EXPECT_NE(failedArray, failed2D) << "arrays have their own";
}

TEST_F(TextureApi, GraphicsFormatConstructorsLogAnUnsupportedFormatOnceAndCreateNothing)
{
    // Lambdas without captures convert to function pointers, so both kinds fit one table. Their
    // last argument is an int, which selects the graphics-format constructors.
    const struct
    {
        const char* kind;
        void (*construct)(int32_t format);
    } kinds[] = {
        {"3D", [](int32_t format) { New<Z::Texture3D>()->Ctor(4, 4, 4, format, 0); }},
        {"array", [](int32_t format) { New<Z::Texture2DArray>()->Ctor(4, 4, 4, format, 1); }},
    };
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.kind);
        s_Textures.calls.clear();
        // Declared inside the loop so that each kind's messages are counted separately.
        LogCapture log;
        // An unsupported format must return normally, unlike a refusal by the engine, which
        // raises.
        EXPECT_EQ(RaisedBy([&] { k.construct(0); }), "returned");
        EXPECT_TRUE(s_Textures.calls.empty());
        // ASSERT stops the test here on a wrong count, because the next line reads entry 0.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("graphics format 0"), std::string::npos) << log.Entries()[0].message;
    }
}
}
