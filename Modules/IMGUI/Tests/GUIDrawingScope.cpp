/*
 * Sets up and takes down what GUI styles need to draw in a test: a device, shaders, a default
 * font, the text-rendering module and state textures. One constructor owns a recording device; the
 * other leaves m_Device null, and Draws() tests that null to tell recording from real drawing.
 * Shaders and textures collect in m_Objects, while m_Painted remembers the colour of each filled
 * texture by instance ID. The destructor restores the default font first, then ends text
 * rendering, then deletes the cached material, the font and the collected objects.
 */
#include "Modules/IMGUI/Tests/GUIDrawingScope.h"
#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Modules/TextRendering/Public/TextRenderingModule.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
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

// The cached GUI materials belong to the shaders of one test: they go with them (the clip
// materials and texture with the clip globals; asking for a material here would make one).
void ForgetGUIMaterials()
{
    if (Material* material = GetGUITextureMaterial())
        DeleteObject(material);
    ResetGUIClipGlobals();
    ResetGUITextureDrawing();
}
}

// m_Device is declared before m_DeviceScope, so the device exists when the scope takes a reference
// to it, and it is destroyed after the scope.
GUIDrawingScope::GUIDrawingScope() : m_Device(std::make_unique<RecordingGfxDevice>()), m_DeviceScope(std::make_unique<GfxDeviceScope>(*m_Device))
{
    ResetGUIClipGlobals();
    ResetGUITextureDrawing();
    // The GUI binds its shaders' passes: the device makes the passes' codeless programs as it
    // would a compiled one, without a word on their type.
    m_Device->SetCreatesRecordedPrograms(true);
    for (const char* name : kShaders)
    {
        m_Objects.push_back(CreateShaderWithPasses(name, 1, {"_MainTex"}));
    }
    StartText();
    m_Font = TextRenderingTests::MakeStaticFont();
    // The font's texture goes with the font.
    Texture2D* fontTexture = CreateObject<Texture2D>();
    fontTexture->ValidateAndAllocate(128, 64, kTexFormatAlpha8, 0, 1, 1);
    m_Font->m_Texture = PPtr<Texture>(fontTexture->GetInstanceID());
    // Kept before the default is replaced, because the destructor puts this ID back.
    m_PreviousDefaultFont = GUIStyle::GetDefaultFontInstanceID();
    GUIStyle::SetDefaultFontInstanceID(m_Font->GetInstanceID());
}

GUIDrawingScope::GUIDrawingScope(OnCurrentDevice)
{
    ResetGUIClipGlobals();
    ResetGUITextureDrawing();
    StartText();
    // No face bytes: the face comes from the system's fonts by name, as the player's fonts do.
    m_Font = CreateObject<TextRendering::Font>();
    m_Font->Reset();
    m_Font->m_FontSize = 16;
    TextRendering::FontCore& core = m_Font->GetCore();
    core.m_ConvertCase = TextRendering::FontCore::kDynamicFont;
    core.m_FontNames.push_back(core::string("Liberation Sans"));
    Texture2D* atlas = CreateObject<Texture2D>();
    m_Font->m_Texture = PPtr<Texture>(atlas->GetInstanceID());
    // The font is created, not loaded, so its load callback is called by hand once size, names and
    // atlas are set.
    m_Font->OnAfterLoad(kDidLoadFromDisk);
    m_PreviousDefaultFont = GUIStyle::GetDefaultFontInstanceID();
    GUIStyle::SetDefaultFontInstanceID(m_Font->GetInstanceID());
}

void GUIDrawingScope::StartText()
{
    // Only a module that was absent here is started, so the destructor leaves one that was already
    // running.
    m_StartedTextRendering = GetTextRenderingInterface() == nullptr;
    if (m_StartedTextRendering)
        TextRendering::StartTextRenderingModule();
}

void GUIDrawingScope::ClearRecords()
{
    if (m_Device != nullptr)
        m_Device->ClearRecords();
}

GUIDrawingScope::~GUIDrawingScope()
{
    GUIStyle::SetDefaultFontInstanceID(m_PreviousDefaultFont);
    TextRendering::FlushTextMeshGenerators();
    if (m_StartedTextRendering)
        TextRendering::StopTextRenderingModule();
    ForgetGUIMaterials();
    TextRenderingTests::DestroyFont(m_Font);
    // This still runs in the destructor body, so a recording device is in place: the members that
    // hold it go afterwards.
    for (Object* object : m_Objects)
        DeleteObject(object);
}

int32_t GUIDrawingScope::FontTextureID() const
{
    // The ID is resolved at each call, so a font texture that no longer exists gives 0 instead of
    // a stale pointer.
    const Object* texture = Object::IDToPointer(m_Font->m_Texture.GetInstanceID());
    return texture != nullptr && texture->Is<Texture>() ? static_cast<const Texture*>(texture)->GetTextureID() : 0;
}

Texture2D* GUIDrawingScope::MakeTexture(int width, int height)
{
    Texture2D* texture = CreateObject<Texture2D>();
    texture->ValidateAndAllocate(width, height, kTexFormatRGBA32, 0, 1, 1);
    m_Objects.push_back(texture);
    Paint(*texture);
    return texture;
}

void GUIDrawingScope::Paint(Texture2D& texture)
{
    if (!Draws())
        return;
    // Light colours far apart from one texture to the next, under the styles' black text.
    const int n = int(m_Painted.size());
    // Each channel stays within 110 to 249. The first texture (n = 0) gets (110, 160, 200) and the
    // second (177, 121, 237).
    const ColorRGBA32 color(uint8_t(110 + (n * 67) % 140), uint8_t(110 + (n * 101 + 50) % 140), uint8_t(110 + (n * 37 + 90) % 140), 255);
    std::vector<ColorRGBA32> texels(size_t(texture.GetDataWidth()) * size_t(texture.GetDataHeight()), color);
    texture.SetPixels32(0, texels.data(), int(texels.size()));
    texture.Apply();
    // Stored after the colour is worked out, so n counts the distinct textures painted earlier;
    // painting one again replaces its entry.
    m_Painted[texture.GetInstanceID()] = color;
}

ColorRGBA32 GUIDrawingScope::PaintedColor(int32_t instanceID) const
{
    const auto painted = m_Painted.find(instanceID);
    return painted != m_Painted.end() ? painted->second : ColorRGBA32(0, 0, 0, 0);
}

void GUIDrawingScope::GiveEveryStateABackground(GUIStyle& style)
{
    for (int i = 0; i < 8; ++i)
    {
        // Made at the first call and kept, so later styles share the same eight textures.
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
        // An ID of 0 matches no state, even if a state texture itself reports 0.
        if (textureID != 0 && texture != nullptr && texture->Is<Texture>() && static_cast<const Texture*>(texture)->GetTextureID() == textureID)
            return i;
    }
    return -1;
}
