#pragma once

// The shell's view-controller records: one autorotating controller (orientation 0, whose allowed
// orientations are the engine's auto-rotation mask) and four fixed ones, each allowing only its
// own orientation (1-4). Nothing is drawn; the records answer what the platform asks a controller
// (auto-rotation, status bar, home indicator, deferred edge gestures) from the player settings and
// the application properties. Main thread.
class ZelkoViewController
{
public:
    // 0: the autorotating controller; 1-4: the controller fixed to that orientation.
    explicit ZelkoViewController(int fixedOrientation) : m_FixedOrientation(fixedOrientation) {}

    bool IsAutorotating() const { return m_FixedOrientation == 0; }
    int GetFixedOrientation() const { return m_FixedOrientation; }
    // The interface orientation mask (bit 1 << o): the engine's auto-rotation mask for the
    // autorotating controller (said to be a misuse while no auto-rotation was asked for), else
    // the fixed orientation's bit.
    unsigned SupportedInterfaceOrientations() const;
    bool SupportsOrientation(int orientation) const { return (SupportedInterfaceOrientations() & (1u << orientation)) != 0; }
    bool ShouldAutorotate() const { return true; }

    // "UIStatusBarHidden" read as a boolean, hidden when absent.
    static bool PrefersStatusBarHidden();
    // 1 (light content) when "UIStatusBarStyle" is "UIStatusBarStyleLightContent", else 0.
    static int PreferredStatusBarStyle();
    // The edges (top 1, left 2, bottom 4, right 8) whose system gestures the player defers.
    static unsigned PreferredScreenEdgesDeferringSystemGestures();
    static bool PrefersHomeIndicatorAutoHidden();

private:
    int m_FixedOrientation;
};
