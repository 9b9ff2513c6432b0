/*
 * Implements the engine's text rendering interface by forwarding to the text mesh generator and
 * font functions, and ties their cached data to engine events. Registration hands a start and a
 * stop function to the module registry. Start creates the interface object and hooks cleanup into
 * the player loop, scene loading and the graphics device callbacks; stop removes the device
 * callbacks and the interface, then flushes the generators. The fallback font list is separate
 * shared state, built on first request and kept until it is destroyed.
 */
#include "Modules/TextRendering/Public/TextRenderingModule.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"
#include "Runtime/Utilities/UTF16String.h"

namespace TextRendering
{
namespace
{
// The hook the step "EarlyUpdate/PlayerCleanupCachedData" calls every frame.
constexpr int kCleanupCachedDataFrameHook = 13;

// Null until created. An existing but empty list counts as not yet filled, which is what
// GetOSFallbackFonts tests for.
std::vector<core::string>* s_FallbackFonts = nullptr;

void NoModuleCallback() {}

void FlushGenerators()
{
    FlushTextMeshGenerators();
}

// The parameters only match the afterSceneIntegrate signature; the flush does not depend on which
// scene was loaded.
void FlushAfterSceneLoad(int, ZelkoScene*, int)
{
    FlushTextMeshGenerators();
}
}

TextMeshGenerator* TextRenderingModule::GetTextMeshGenerator(const UTF16String& text, Font* font, int anchor, int alignment, bool richText,
                                                             bool pixelCorrect, ColorRGBA32 colour, int fontSize, int fontStyle, int lifetime,
                                                             float wrapWidth, float tabSize, float lineSpacing, float pixelsPerPoint)
{
    // The namespace must be spelled out: inside the class the plain name finds this method, which
    // takes a UTF16String and not a pointer with a length.
    return TextRendering::GetTextMeshGenerator(text.data, text.length, font, anchor, alignment, richText, pixelCorrect, colour, fontSize, fontStyle,
                                               lifetime, wrapWidth, tabSize, lineSpacing, pixelsPerPoint);
}

Vector2f TextRenderingModule::GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int index)
{
    return generator.GetCursorPosition(rect, index);
}

int TextRenderingModule::GetCursorIndex(TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point)
{
    return generator.GetCursorIndex(rect, point);
}

void TextRenderingModule::FlushTextMeshGenerators()
{
    // Without the namespace this would call itself without end.
    TextRendering::FlushTextMeshGenerators();
}

int TextRenderingModule::GetCharacterIndexAtWidth(Font& font, const UTF16String& text, int size, int style, float width)
{
    return font.GetCharacterIndexAtWidth(text.data, text.length, size, style, width);
}

void StartTextRenderingModule()
{
    void* memory = MallocWithLabel(sizeof(TextRenderingModule), 16, kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
    SetTextRenderingInterface(new (memory) TextRenderingModule());
    InstallPlayerLoopFrameHook(kCleanupCachedDataFrameHook, &CollectUnusedTextMeshGenerators);
    CallbackArray<int, ZelkoScene*, int>& sceneLoaded = GetGlobalCallbacks().afterSceneIntegrate;
    // A second start must not add a second entry, which would flush twice per scene load.
    if (!sceneLoaded.IsRegistered(&FlushAfterSceneLoad))
        sceneLoaded.Register(&FlushAfterSceneLoad);
    // StopTextRenderingModule must use the same list numbers: the texture reset sits in list 0,
    // the generator flush in list 1.
    GetGfxDeviceCallbackList(0).Register(&ResetAllDynamicFontTextures);
    GetGfxDeviceCallbackList(1).Register(&FlushGenerators);
    GetTextMeshVertexFormat();
}

void StopTextRenderingModule()
{
    GetGfxDeviceCallbackList(0).Unregister(&ResetAllDynamicFontTextures);
    GetGfxDeviceCallbackList(1).Unregister(&FlushGenerators);
    if (ITextRendering* module = GetTextRenderingInterface())
        FreeWithLabel(module, kMemFont);
    SetTextRenderingInterface(nullptr);
    FlushTextMeshGenerators();
}

// The returned reference holds until DestroyOSFallbackFontList; a call after that builds a new
// list.
const std::vector<core::string>& GetOSFallbackFonts()
{
    if (s_FallbackFonts == nullptr)
        CreateOSFallbackFontList();
    if (s_FallbackFonts->empty())
    {
        static const char* const kCommon[] = {"Arial", "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
                                              "Gulim", "Malgun Gothic", "MS Gothic", "Nirmala UI"};
        for (const char* name : kCommon)
            s_FallbackFonts->push_back(core::string(name));
        // The platform's array ends at a null entry and may itself be null, in which case it adds
        // no names.
        for (const char** platform = ZelkoGetFallbackFontNames(); platform != nullptr && *platform != nullptr; ++platform)
            s_FallbackFonts->push_back(core::string(*platform));
        s_FallbackFonts->push_back(core::string("LastResort"));
    }
    return *s_FallbackFonts;
}

void CreateOSFallbackFontList()
{
    if (s_FallbackFonts == nullptr)
        s_FallbackFonts = new std::vector<core::string>();
}

void DestroyOSFallbackFontList()
{
    delete s_FallbackFonts;
    // Resetting the pointer lets the next request create the list again and makes a second destroy
    // do nothing.
    s_FallbackFonts = nullptr;
}
}

void RegisterTextRenderingModule()
{
    GetModuleRegistry().RegisterModule(&GetTextRenderingModuleRuntimeTypes(), &TextRendering::NoModuleCallback, &TextRendering::StartTextRenderingModule,
                                       &TextRendering::StopTextRenderingModule);
}
