#pragma once

// The screen as the engine sees it: the rendering size in pixels that the shell last reported.
// Main thread only.
class ScreenManager
{
public:
    static ScreenManager& Instance();
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetRenderingSize(int width, int height);
    // -1 keeps the screen from dimming while the game runs; any other value lets it dim.
    void SetSleepTimeout(int timeout);

private:
    int m_Width = 0;
    int m_Height = 0;
};
