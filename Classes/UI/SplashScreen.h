#pragma once
#include <vector>
#include "Runtime/Utilities/CoreString.h"

class ShellWindow;

// The application's launch screen, shown again from the engine's start until its first frame so
// the hand-over shows no gap. The bundle never carries a launch storyboard or nib here, so the
// splash is the best-matching "<name>.png" of the bundle's launch images: drawn once into the
// window when there is one, otherwise only chosen and logged. The optional activity indicator is
// state with its style (nothing spins). Main thread only; shown once per process.

// Which orientations the property list's "UISupportedInterfaceOrientations" names.
struct SplashOrientationSupport
{
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeRight = false;
    bool landscapeLeft = false;
};

// The screen the splash is laid out for: idiom (0 phone, 1 tablet), scale, size in points.
struct SplashScreenMetrics
{
    int idiom = 0;
    float scale = 1.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Reads the property-list value (names separated by line breaks or blanks).
SplashOrientationSupport ReadSplashOrientationSupport(const char* value);
// "-Portrait" or "-Landscape" for the orientation (1-4) and the supported orientations.
const char* SplashOrientationSuffix(int orientation, const SplashOrientationSupport& support);
// The launch-image names to try, in order.
std::vector<core::string> SplashLaunchImageNames(const SplashScreenMetrics& metrics, int orientation,
                                                 const SplashOrientationSupport& support);

// The splash's view: the image it shows (a bundle file), chosen when the orientation is set.
class SplashScreen
{
public:
    static SplashScreen* Instance();

    void UpdateOrientation(int orientation);
    void FreeSubviews();
    // The chosen image's path; empty when no launch image was found.
    const core::string& GetImagePath() const { return m_ImagePath; }

private:
    core::string m_ImagePath;
};

// The controller the window shows while the splash is up.
class SplashScreenController
{
public:
    static SplashScreenController* Instance();

    // Reads the orientations, decides autorotation and the default orientation, makes the view.
    void Create(ShellWindow* window);
    bool ShouldAutorotate() const { return true; }
    // Bits 2 portrait, 4 upside down, 8 landscape right, 16 landscape left.
    int SupportedInterfaceOrientations() const;

    bool IsAutorotating() const { return m_Autorotating; }
    bool UsesLaunchNib() const { return m_LaunchNib; }
    int GetDefaultOrientation() const { return m_DefaultOrientation; }
    const SplashOrientationSupport& GetSupport() const { return m_Support; }
    const SplashScreenMetrics& GetMetrics() const { return m_Metrics; }
    // The screen the controller lays out for; the shell's main screen unless a test sets one.
    void SetMetrics(const SplashScreenMetrics& metrics) { m_Metrics = metrics; m_HasMetrics = true; }

private:
    SplashOrientationSupport m_Support;
    SplashScreenMetrics m_Metrics;
    bool m_HasMetrics = false;
    bool m_Autorotating = false;
    bool m_LaunchNib = false;
    int m_DefaultOrientation = 1;
};

void ShowSplashScreen(ShellWindow* window);
void HideSplashScreen();

// The loading indicator: shown only for a style of 0 or more (the property list's
// "Zelko_LoadingActivityIndicatorStyle", -1 when absent) and while none is shown.
void ShowActivityIndicator(int style);
void HideActivityIndicator();
// The shown indicator's style, or -1 when none is shown.
int GetActivityIndicatorStyle();
