#pragma once
// The rules a web request's transports share: which URLs the local file transport serves, and
// how the shell's connection errors read as web request errors. Pure functions, any thread.
#include <cstdint>
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestError.h"

// "file://" followed by a path ("file:///…", not four slashes) or by the host "localhost" or
// "127.0.0.1"; letter case is ignored. Null is not local.
bool IsLocalFileURL(const char* url);

// A URL-loading error code of the shell's connections as the request's error; 2 for a code
// without its own meaning.
ZelkoWebRequestError MapConnectionError(int32_t platformCode);
