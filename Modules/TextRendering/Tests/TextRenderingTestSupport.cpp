/*
 * Builds the fonts the tests lay text out with, either from a hand-made character table or from a
 * typeface file on disk. Both builders fill a fresh font first and run its after-load step last.
 * The file's bytes are cached between calls and dropped at cleanup, and one destroy function
 * serves both kinds of font.
 */
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include <fstream>
#include <iterator>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/Texture2D.h"

using namespace TextRendering;

namespace TextRenderingTests
{
std::vector<uint16_t> U16(const std::string& ascii)
{
    return std::vector<uint16_t>(ascii.begin(), ascii.end());
}

Font* MakeStaticFont()
{
    Font* font = CreateObject<Font>();
    font->Reset();
    font->m_FontSize = 10;
    font->m_LineSpacing = 12;
    FontCore& core = font->GetCore();
    core.m_Ascent = 8;
    core.m_Descent = -2;
    for (uint32_t c = 32; c <= 126; ++c)
    {
        CharacterInfo info;
        info.index = c;
        if (c != 32)
        {
            // The layout negates y, so the quad runs from 8 above the baseline to 2 below it,
            // matching the ascent and descent.
            info.vert = Rectf{0, 8, 5, -10};
            // The left edge tells the codes apart: 'A' (65) starts at 65 / 128 = 0.5078125.
            info.uv = Rectf{float(c) / 128.0f, 0.5f, 0.25f, 0.25f};
        }
        info.advance = c == 32 ? 4.0f : c == 'W' ? 8.0f : 6.0f;
        core.m_CharacterRects.push_back(info);
    }
    font->OnAfterLoad(kDidLoadFromDisk);
    return font;
}

namespace
{
// Read on first use and released by the cleanup pass, so a run starts without the last one's copy.
std::vector<uint8_t> s_SansFace;

void ReleaseSansFace(void*)
{
    // Swapping with a temporary gives the memory back, which clear() would not.
    std::vector<uint8_t>().swap(s_SansFace);
}

InitCleanupRegistry::Node s_SansFaceNode;
RegisterInitCleanup s_SansFaceRegistration(s_SansFaceNode, nullptr, &ReleaseSansFace, 0);
}

const std::vector<uint8_t>& SansFaceBytes()
{
    // Empty means not read yet, so a missing file is tried again on each call.
    if (s_SansFace.empty())
    {
        std::ifstream file("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", std::ios::binary);
        s_SansFace.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return s_SansFace;
}

Font* MakeDynamicFont(Texture2D*& texture, int fontSize)
{
    Font* font = CreateObject<Font>();
    font->Reset();
    font->m_FontSize = fontSize;
    FontCore& core = font->GetCore();
    core.m_ConvertCase = FontCore::kDynamicFont;
    const std::vector<uint8_t>& bytes = SansFaceBytes();
    // The new bytes are unset until the copy below fills them all.
    core.m_FontData.resize_uninitialized(bytes.size());
    std::copy(bytes.begin(), bytes.end(), core.m_FontData.begin());
    core.m_FontNames.push_back(core::string("Arial"));
    texture = CreateObject<Texture2D>();
    font->m_Texture = PPtr<Texture>(texture->GetInstanceID());
    font->OnAfterLoad(kDidLoadFromDisk);
    return font;
}

void DestroyFont(Font* font)
{
    if (font == nullptr)
        return;
    // Found by ID, so a texture already deleted is skipped. This must come before the font is
    // deleted, as the font holds the ID.
    if (Object* texture = Object::IDToPointer(font->m_Texture.GetInstanceID()))
        DeleteObject(texture);
    DeleteObject(font);
}
}
