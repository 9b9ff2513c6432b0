#pragma once

// The device facts the engine asks of the platform. Safe from any thread. The processor count
// is the core's own (the job system sizes its workers by it, below this layer).
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Utilities/CoreString.h"

// ---- Engine-side platform services (main thread) ----

// What a system font lookup found; the empty result (four empty strings, both flags false) means
// no such font.
struct SystemFontInfo
{
    core::string fontName;
    core::string familyName;
    core::string styleName;
    // The font file, whole; empty when unknown.
    core::string path;
    bool bold = false;
    bool italic = false;
};
// Starts loading the system's font catalogue on a thread of its own, so the first lookup (a
// level's first text) does not pay for it; any thread, any number of times.
void PrepareSystemFontLookup();
// Frees the catalogue (waiting for a load in progress); later lookups load one of their own each
// time. The player's shutdown calls it.
void ReleaseSystemFontLookup();
// The system font of that family nearest the weight and slant; a match of another family is the
// empty result. Waits for the catalogue when it is still loading; any thread.
SystemFontInfo FindSystemFont(const core::string& family, bool bold, bool italic);
// The font file of a family for the text renderer, through the lookup in force (the system's
// catalogue unless one was set); an empty path means no such file.
SystemFontInfo FindSystemFontFile(const core::string& family, bool bold, bool italic);
typedef SystemFontInfo (*SystemFontLookup)(const core::string& family, bool bold, bool italic);
// Replaces the lookup behind FindSystemFontFile; null restores the system's.
void SetSystemFontLookup(SystemFontLookup lookup);

const char* GetDeviceModel();
const char* GetVendorIdentifier();
const char* GetDeviceName();
const char* GetSystemName();
const char* GetSystemVersion();
core::string GetDocumentsPath();
core::string GetCachesPath();

// Player-setting queries of the shell; 0 / false while no player settings are loaded.
int ZelkoGetUseOSAutorotation();
int ZelkoGetAccelerometerFrequency();
int ZelkoGetAppInBackgroundBehavior();
unsigned ZelkoDeferSystemGesturesTopEdge();
unsigned ZelkoDeferSystemGesturesLeftEdge();
unsigned ZelkoDeferSystemGesturesBottomEdge();
unsigned ZelkoDeferSystemGesturesRightEdge();
int ZelkoGetHideHomeButton();
// The engine's target frame rate when at least 1, else 30.
int ZelkoGetTargetFrameRate();
