#pragma once

// The application's writable folders as the platform names them, UTF-8, looked up once and kept
// (later changes of the environment are not seen). Empty when the platform has none. Any thread.

// "$XDG_DATA_HOME/zelko" (or "$HOME/.local/share/zelko"): the documents folder.
const char* ZelkoGetDocumentsPath();
// "$XDG_CACHE_HOME/zelko" (or "$HOME/.cache/zelko"): the caches folder.
const char* ZelkoGetCachesPath();
