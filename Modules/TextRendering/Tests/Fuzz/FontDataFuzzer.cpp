// A dynamic font over any bytes as its font data. Input: a size byte, a style byte, then the
// font file. The font is set up as a loaded font is, the glyphs of a fixed text are requested at
// that size and style into the texture's CPU image, and the text is laid out. A damaged file may
// give no glyphs (the machine's fonts are never searched), but never a crash, a read outside the input, or a mesh other than four vertices
// per character position with finite coordinates.
#include <cmath>
#include <vector>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"

namespace
{
SystemFontInfo NoSystemFont(const core::string&, bool, bool) { return SystemFontInfo(); }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    GraphicsCaps::Instance().updateTexturesThroughCPUImage = true;
    // The font's own bytes are what is fuzzed: the machine's fonts never stand in for them.
    SetSystemFontLookup(&NoSystemFont);
    return 0;
}

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int fontSize = data[0] % 64;
    const int style = data[1] % 4;
    TextRendering::Font* font = CreateObject<TextRendering::Font>();
    font->Reset();
    font->m_FontSize = 16;
    TextRendering::FontCore& core = font->GetCore();
    core.m_ConvertCase = TextRendering::FontCore::kDynamicFont;
    core.m_FontData.assign(data + 2, data + size);
    core.m_FontNames.push_back(core::string("Fuzzed"));
    Texture2D* texture = CreateObject<Texture2D>();
    font->m_Texture = PPtr<Texture>(texture->GetInstanceID());
    font->OnAfterLoad(kDidLoadFromDisk);

    static const uint16_t kText[] = {'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '\t', 'A', 'V', 0x4E00, 0xE9, '\n', '|'};
    const int length = int(sizeof(kText) / sizeof(kText[0]));
    font->RequestGlyphs(kText, length, fontSize, style, nullptr, 0, 1.0f);
    TextRendering::TextMeshGenerator* generator = TextRendering::GetTextMeshGenerator(
        kText, length, font, 0, 0, false, false, ColorRGBA32(255, 255, 255, 255), fontSize, style, 5, 120.0f, 4.0f, 1.0f, 1.0f);
    Check(generator != nullptr);
    const Mesh* mesh = generator->GetMesh();
    Check(mesh != nullptr && mesh->GetVertexCount() == 4u * unsigned(length + 1));
    for (const Vector3f& position : MeshPositions(*mesh))
        Check(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
    const Rectf& bounds = generator->GetBounds();
    Check(std::isfinite(bounds.x) && std::isfinite(bounds.y) && std::isfinite(bounds.width) && std::isfinite(bounds.height));

    TextRendering::FlushTextMeshGenerators();
    DeleteObject(texture);
    DeleteObject(font);
    return 0;
}
