#pragma once
#include <cstdint>
#include "Runtime/Utilities/ShellRendering.h"

// The engine's entry points of the shell: start-up, frames, pause, focus and shutdown. A failing
// start-up step prints "   " and its reason on the console and ends the process with exit code 1,
// after the engine was taken down. Main thread only.

// The engine without graphics, on the bundle's "Data" folder (the managed folder is "Data/Managed").
void ZelkoInitPlayerNoGraphics(const char* bundlePath);
// Creates the graphics device and brings up the engine's graphics half; starts the splash screen.
void ZelkoInitPlayerGraphics();
// Loads the first scene at once, or behind the splash screen as an operation that activates when
// the splash has shown its logos. A first scene whose level file cannot be read is a start-up
// failure, found at once or when the held operation is done.
void ZelkoLoadFirstScene();
// One frame (batch mode off); afterwards the quit requests of the input manager are acted on:
// quit and exit takes the engine down and ends the application, quit alone takes the engine down
// and stops the display link.
void ZelkoPlayerLoop();
void ZelkoRunPlayerLoop(bool batch);
// The pause handshake. ZelkoWillPause (unless already paused or a resume is pending) and
// ZelkoWillResume (only while paused and no pause is pending) mark the message as sent and have
// the next frame deliver "OnApplicationPause" to every script; ZelkoPause(1) then pauses the player
// (state 2), ZelkoPause(0) resumes it, sending the message itself when no frame was asked to, and
// saves the preferences. Called off the main thread, each prints a warning and is queued to run
// on the main thread at its next loop turn.
void ZelkoWillPause();
void ZelkoWillResume();
void ZelkoPause(int pause);
int ZelkoIsPaused();
void ZelkoSetPlayerFocus(int focused);
void ZelkoLowMemory();
// The frame's input, once the player runs and the splash is over; the first time it resets the
// touches and acceleration left from before.
void ZelkoInputProcess();
// The requests engine code queued for the shell since the last frame.
void ZelkoProcessPendingShellRequests();

// The build settings' graphics APIs (renderers 8, 11, 16) as shell APIs in their order, at most
// max, others skipped; never empty: OpenGL ES 2 when nothing maps. Returns the count written.
int ZelkoGetRenderingAPIs(int max, int* out);
void ZelkoFinishRendering();
void ZelkoGetRequestedRenderingSize(int* width, int* height);

// Orientation requests held by the screen manager.
int ZelkoGetRequestedOrientation();
int ZelkoIsOrientationEnabled(int orientation);
int ZelkoHasOrientationRequest();
int ZelkoIsAutorotationRequested();
void ZelkoClearOrientationRequest();

// The engine's cache of the shell's displays: at most 8 entries, a free entry has a null handle.
// A list update frees the entries whose handle left, puts new handles into the first free entry
// (or a new one at the end; beyond 8 they are dropped), forgets every fetched size and has the
// next frame tell the scripts.
constexpr unsigned kZelkoMaxDisplays = 8;
struct ZelkoDisplayInfo
{
    void* handle = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
void ZelkoUpdateDisplayList(void* const* handles, int count);
void ZelkoDisplayDisconnected(void* handle);
// Null for a free or missing entry; the first query after an update fetches the rendering size.
const ZelkoDisplayInfo* ZelkoGetDisplayInfo(int index);
unsigned ZelkoGetDisplayCacheCount();
// The entries' handles in order, as native pointers, to the managed display list.
void ZelkoSendDisplayListToManaged();
// The display list, then the managed displays-changed callback.
void ZelkoNotifyDisplaysChanged();

// Language numbers of the engine; 42 is "no matching language".
constexpr int kZelkoLanguageUnknown = 42;
// The region-qualified Chinese codes first, then the first two letters; 42 for a null code, one
// shorter than two characters or one not listed.
int ZelkoLanguageIdFromCode(const char* code);
// The preferred language's number, asked once per run; 42 without one.
int ZelkoGetSystemLanguageId();
// When the mask names a no-backup bit (1 or 8) and the flags set one (or the mask has 8), sets or
// removes the no-backup attribute and answers whether that worked; otherwise answers 1.
int ZelkoSetFileFlags(const char* path, unsigned mask, unsigned flags);
int ZelkoReturnOne();
int ZelkoIsIPhoneModel();
// No display takes relative mouse positions: both outputs 0, no display.
void* ZelkoDisplayRelativeMouseAt(float x, float y, float* relativeX, float* relativeY);
// The property list's "UILaunchStoryboardName", or null.
const char* ZelkoGetLaunchStoryboardName();
// No provisioning profile exists here: null (the install mode is then the store's).
const void* ZelkoGetProvisioningProfile();
// Ends the process at once, abnormally (SIGABRT), once the log and the console are flushed.
[[noreturn]] void ZelkoAbort();

// The last location and heading the location service reported (zero until then).
struct ZelkoLocation
{
    double timestamp = 0.0;
    float latitude = 0.0f, longitude = 0.0f, altitude = 0.0f, horizontalAccuracy = 0.0f, verticalAccuracy = 0.0f;
};
struct ZelkoHeading
{
    float magneticHeading = 0.0f, trueHeading = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    double timestamp = 0.0;
};
void ZelkoSetLastLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy, float verticalAccuracy);
void ZelkoSetLastHeading(float magneticHeading, float trueHeading, float x, float y, float z, double timestamp);
const ZelkoLocation& ZelkoGetLastLocation();
const ZelkoHeading& ZelkoGetLastHeading();
// Takes the engine down; a second call does nothing.
void ZelkoShutdown();
// Whether the engine runs: started and not taken down yet.
bool ZelkoIsEngineStarted();
// A quit the scripts may refuse: true when the engine was taken down, false when a script said no
// and the player runs on.
bool ZelkoRequestQuit();

// ---- Shell functions the engine calls (the application controller) ----
// The engine quit and asks the application to end: the quit handler when one is set, else exit 0.
void ZelkoQuitApplication();
// The engine quit without ending the application: no frame runs afterwards.
void ZelkoDestroyDisplayLink();
// The rendering API the shell selected (0 none, 2, 3 OpenGL ES, 4 Metal).
int ZelkoSelectedRenderingAPI();
// The device was created / a frame is finished and may be presented (the record: the device's
// frame statistics, null from a device that keeps none).
void ZelkoNotifyGfxInited();
void ZelkoNotifyPresent(const ZelkoPresentRecord* record);
// Tests: the API ZelkoSelectedRenderingAPI answers instead of the shell's selection (-1: none).
void ZelkoSetSelectedRenderingAPIForTests(int api);
