#pragma once

// The application's writable folders as the platform names them, UTF-8, looked up once and kept
// (later changes of the environment are not seen). Empty when the platform has none. Any thread.

// "$XDG_DATA_HOME/zelko" (or "$HOME/.local/share/zelko"): the documents folder.
const char* ZelkoGetDocumentsPath();
// "$XDG_CONFIG_HOME/zelko" (or "$HOME/.config/zelko"): the library folder.
const char* ZelkoGetLibraryPath();
// "$XDG_CACHE_HOME/zelko" (or "$HOME/.cache/zelko"): the caches folder.
const char* ZelkoGetCachesPath();
// Forgets the three folders, so that the next look reads the environment again, as a new run
// does (for tests that give a run folders of its own). No other thread may be reading them.
void ZelkoForgetPlatformFolders();

// The folder the player's executable was started from (its bundle, holding "Data"): the folder of
// argv[0] as given, so a link to the executable runs on the data beside the link; the folder of
// the executable itself when argv[0] names no folder. Set once at start-up, then any thread.
void ZelkoSetBundlePathFromProgram(const char* argv0);
const char* ZelkoGetBundlePath();

// Marks the file as excluded from backups (exclude non-zero: the attribute "user.xdg.robots.backup"
// set to "false") or removes that mark. 1 on success, 0 when the system call failed (removing a
// mark the file does not have fails).
int ZelkoSetNoBackupFlag(const char* path, int exclude);

// The 18 system font families text falls back to, then null; a Korean or Chinese preferred
// language puts its own faces first. Made on first use and kept (main thread).
const char** ZelkoGetFallbackFontNames();
// The same list for a given language (null: none).
void FallbackFontNamesForLanguage(const char* language, const char* names[19]);
