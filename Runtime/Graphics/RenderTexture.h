#pragma once

// The render textures the cameras and effects draw into. So far the registry of live render
// textures, which the device start-up creates and DestroyGfxDevice drops, and the choice of the
// active target; this player renders to the back buffer only. Main thread.
class Texture;

class RenderTexture
{
public:
    // Makes rt the active target; null makes the device's back buffer active.
    static bool SetActive(RenderTexture* rt = nullptr);
    // The active render texture of a target index, or null for the back buffer (always, so far).
    static Texture* GetActive(int index = 0);
};

void CreateRenderTextureRegistry();
void DestroyRenderTextureRegistry();
bool IsRenderTextureRegistryCreated();
