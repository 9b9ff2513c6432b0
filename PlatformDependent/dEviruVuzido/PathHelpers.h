#pragma once

// The application's writable folders as the platform names them, UTF-8, looked up once and kept
// (later changes of the environment are not seen). Empty when the platform has none. Any thread.

// "$XDG_DATA_HOME/zelko" (or "$HOME/.local/share/zelko"): the documents folder.
const char* ZelkoGetDocumentsPath();
// "$XDG_CACHE_HOME/zelko" (or "$HOME/.cache/zelko"): the caches folder.
const char* ZelkoGetCachesPath();

// The folder the player's executable was started from (its bundle, holding "Data"): the folder of
// argv[0] as given, so a link to the executable runs on the data beside the link; the folder of
// the executable itself when argv[0] names no folder. Set once at start-up, then any thread.
void ZelkoSetBundlePathFromProgram(const char* argv0);
const char* ZelkoGetBundlePath();
