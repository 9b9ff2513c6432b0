#pragma once
// The manager of custom render textures (updated textures a material draws into). No custom
// render texture exists yet: the manager holds nothing. The rendering module's class start makes
// it after the light, reflection-probe and proxy-volume managers, and the asynchronous texture
// upload manager after it; its cleanup frees both (the upload manager first). Main thread only.
class CustomRenderTextureManager
{
public:
    // Null outside the rendering module's class life.
    static CustomRenderTextureManager* Get();
};

void InitializeCustomRenderTextureManager();
void CleanupCustomRenderTextureManager();
