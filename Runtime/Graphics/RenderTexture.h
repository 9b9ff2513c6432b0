#pragma once

class Texture;

// The render targets the GUI and the cameras draw into. This player renders to the back buffer
// only, so no render texture is ever active. Main thread.
class RenderTexture
{
public:
    // The active render texture of a target index, or null for the back buffer.
    static Texture* GetActive(int index = 0);
};
