#include "Modules/IMGUI/Tests/GUIDrawingScope.h"
#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Modules/TextRendering/Public/TextRenderingModule.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace
{
const char* const kShaders[] = {"Hidden/Internal-GUITexture", "Hidden/Internal-GUITextureClip",
                                "Hidden/Internal-GUITextureClipText"};

// The cached GUI materials belong to the shaders of one test: they go with them.
void ForgetGUIMaterials()
{
    for (Material* material : {GetGUIClipMaterial(), GetGUIClipTextMaterial(), GetGUITextureMaterial()})
        if (material != nullptr)
            DeleteObject(material);
    ResetGUIClipGlobals();
    ResetGUITextureDrawing();
}
}

GUIDrawingScope::GUIDrawingScope()
{
    ResetGUIClipGlobals();
    ResetGUITextureDrawing();
    // The GUI binds its shaders' passes: the device makes the passes' codeless programs as it
    // would a compiled one, without a word on their type.
    m_Device.SetCreatesRecordedPrograms(true);
    for (const char* name : kShaders)
    {
        m_Objects.push_back(CreateShaderWithPasses(name, 1, {"_MainTex"}));
    }
    m_StartedTextRendering = GetTextRenderingInterface() == nullptr;
    if (m_StartedTextRendering)
        TextRendering::StartTextRenderingModule();
    m_Font = TextRenderingTests::MakeStaticFont();
    // The font's texture goes with the font.
    Texture2D* fontTexture = CreateObject<Texture2D>();
    fontTexture->ValidateAndAllocate(128, 64, kTexFormatAlpha8, 0, 1, 1);
    m_Font->m_Texture = PPtr<Texture>(fontTexture->GetInstanceID());
    m_PreviousDefaultFont = GUIStyle::GetDefaultFontInstanceID();
    GUIStyle::SetDefaultFontInstanceID(m_Font->GetInstanceID());
}

GUIDrawingScope::~GUIDrawingScope()
{
    GUIStyle::SetDefaultFontInstanceID(m_PreviousDefaultFont);
    TextRendering::FlushTextMeshGenerators();
    if (m_StartedTextRendering)
        TextRendering::StopTextRenderingModule();
    ForgetGUIMaterials();
    TextRenderingTests::DestroyFont(m_Font);
    for (Object* object : m_Objects)
        DeleteObject(object);
}

int32_t GUIDrawingScope::FontTextureID() const
{
    const Object* texture = Object::IDToPointer(m_Font->m_Texture.GetInstanceID());
    return texture != nullptr && texture->Is<Texture>() ? static_cast<const Texture*>(texture)->GetTextureID() : 0;
}

Texture2D* GUIDrawingScope::MakeTexture(int width, int height)
{
    Texture2D* texture = CreateObject<Texture2D>();
    texture->ValidateAndAllocate(width, height, kTexFormatRGBA32, 0, 1, 1);
    m_Objects.push_back(texture);
    return texture;
}

void GUIDrawingScope::GiveEveryStateABackground(GUIStyle& style)
{
    for (int i = 0; i < 8; ++i)
    {
        if (m_StateTextures[i] == 0)
            m_StateTextures[i] = MakeTexture(8, 8)->GetInstanceID();
        style.GetStyleState(i)->m_Background = m_StateTextures[i];
    }
}

int GUIDrawingScope::StateOfTexture(int32_t textureID) const
{
    for (int i = 0; i < 8; ++i)
    {
        const Object* texture = Object::IDToPointer(m_StateTextures[i]);
        if (textureID != 0 && texture != nullptr && texture->Is<Texture>() && static_cast<const Texture*>(texture)->GetTextureID() == textureID)
            return i;
    }
    return -1;
}
