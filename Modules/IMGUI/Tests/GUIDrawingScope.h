#pragma once
// What a test needs to see GUI styles draw, in one of two forms.
// The recording form (the default): a recording device installed as the current device (making
// every program asked of it), the GUI shaders the style draws bind ("Hidden/Internal-GUITexture",
// "-GUITextureClip" and "-GUITextureClipText", one pass each, with a "_MainTex" slot), and a
// static font with its own texture as the styles' default font (10 pixels, line spacing 12, 6
// pixels per character, 4 per space, 8 for 'W').
// The drawing form (OnCurrentDevice): the device the caller installed draws for real, with the GUI
// shaders the caller registered under their names; every texture the scope makes or paints is
// filled with a light colour of its own and uploaded, and the default font is dynamic, its face
// found by the system's font lookup under "Liberation Sans" (the fonts package's sans-serif face),
// its atlas filled as texts are drawn.
// Both start the text-rendering module. Everything made or started is undone at destruction, in
// any test order. One per test, main thread.
#include <map>
#include <memory>
#include <vector>
#include "Modules/IMGUI/Tests/GUIDrawRecords.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"

class GfxDeviceScope;
class GUIStyle;
class Object;
class RecordingGfxDevice;
class Shader;
namespace TextRendering { class Font; }

class GUIDrawingScope
{
public:
    GUIDrawingScope();
    struct OnCurrentDevice
    {
    };
    explicit GUIDrawingScope(OnCurrentDevice);
    ~GUIDrawingScope();
    GUIDrawingScope(const GUIDrawingScope&) = delete;
    GUIDrawingScope& operator=(const GUIDrawingScope&) = delete;

    // The recording form's device and what it recorded (the drawing form records nothing).
    RecordingGfxDevice& Device() { return *m_Device; }
    std::vector<GUIDrawRecord> Records() const { return m_Device != nullptr ? ReadGUIDrawRecords(*m_Device) : std::vector<GUIDrawRecord>(); }
    std::vector<GUIStyleDrawRecord> StyleDraws() const { return ReadGUIStyleDraws(Records()); }
    void ClearRecords();
    bool Draws() const { return m_Device == nullptr; }

    TextRendering::Font& Font() { return *m_Font; }
    // The device texture ID of the font's texture.
    int32_t FontTextureID() const;
    // An RGBA32 texture of that size, destroyed with the scope (painted in the drawing form).
    Texture2D* MakeTexture(int width, int height);
    // In the drawing form, fills the texture with the next colour of the scope's own and uploads
    // it; the recording form leaves it as it is.
    void Paint(Texture2D& texture);
    // The colour Paint gave the texture (by instance ID); transparent black for none.
    ColorRGBA32 PaintedColor(int32_t instanceID) const;
    // Gives state i (0-7) of the style its own 8 x 8 texture, StateTexture(i).
    void GiveEveryStateABackground(GUIStyle& style);
    int32_t StateTexture(int state) const { return m_StateTextures[state]; }
    // The state index whose texture has that device texture ID, -1 for none.
    int StateOfTexture(int32_t textureID) const;

private:
    void StartText();

    std::unique_ptr<RecordingGfxDevice> m_Device;
    std::unique_ptr<GfxDeviceScope> m_DeviceScope;
    std::vector<Object*> m_Objects;
    std::map<int32_t, ColorRGBA32> m_Painted;
    TextRendering::Font* m_Font = nullptr;
    int32_t m_StateTextures[8] = {};
    int32_t m_PreviousDefaultFont = 0;
    bool m_StartedTextRendering = false;
};
