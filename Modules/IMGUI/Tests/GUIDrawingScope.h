#pragma once
// What a test needs to see GUI styles draw: a recording device installed as the current device
// (making every program asked of it), the GUI shaders the style draws bind
// ("Hidden/Internal-GUITexture", "-GUITextureClip" and "-GUITextureClipText", one pass each, with
// a "_MainTex" slot), the text-rendering module started, and a static font with its own texture
// as the styles' default font (10 pixels, line spacing 12, 6 pixels per character, 4 per space, 8
// for 'W'). Everything it made or started is undone at destruction, in any test order. One per
// test, main thread.
#include <vector>
#include "Modules/IMGUI/Tests/GUIDrawRecords.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"

class GUIStyle;
class Object;
class Shader;
namespace TextRendering { class Font; }

class GUIDrawingScope
{
public:
    GUIDrawingScope();
    ~GUIDrawingScope();
    GUIDrawingScope(const GUIDrawingScope&) = delete;
    GUIDrawingScope& operator=(const GUIDrawingScope&) = delete;

    RecordingGfxDevice& Device() { return m_Device; }
    std::vector<GUIDrawRecord> Records() const { return ReadGUIDrawRecords(m_Device); }
    std::vector<GUIStyleDrawRecord> StyleDraws() const { return ReadGUIStyleDraws(Records()); }
    void ClearRecords() { m_Device.ClearRecords(); }

    TextRendering::Font& Font() { return *m_Font; }
    // The device texture ID of the font's texture.
    int32_t FontTextureID() const;
    // An RGBA32 texture of that size, destroyed with the scope.
    Texture2D* MakeTexture(int width, int height);
    // Gives state i (0-7) of the style its own 8 x 8 texture, StateTexture(i).
    void GiveEveryStateABackground(GUIStyle& style);
    int32_t StateTexture(int state) const { return m_StateTextures[state]; }
    // The state index whose texture has that device texture ID, -1 for none.
    int StateOfTexture(int32_t textureID) const;

private:
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_DeviceScope{m_Device};
    std::vector<Object*> m_Objects;
    TextRendering::Font* m_Font = nullptr;
    int32_t m_StateTextures[8] = {};
    int32_t m_PreviousDefaultFont = 0;
    bool m_StartedTextRendering = false;
};
