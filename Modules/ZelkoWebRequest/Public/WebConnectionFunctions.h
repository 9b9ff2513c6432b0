#pragma once
// The shell's four connection functions, as the module reaches them: the shell sits above the
// engine's modules, so it installs its functions here at start-up and the HTTP(S) transport
// calls them through this table (tests install the shell's own functions or a double). Installed
// and cleared on the main thread while no request runs; read by the transports on job workers.
#include <cstdint>

class HeaderDictionary;

struct WebConnectionFunctions
{
    // A new connection for the URL; udata comes back as the first argument of every engine
    // callback (ZelkoWebRequestCallbacks.h). Never null.
    void* (*create)(void* udata, const char* method, const HeaderDictionary* headers, const char* url);
    // Null body with a non-zero length streams the body through ZelkoWebRequestReadUploadData; a
    // time-out of all bits set means none.
    void (*send)(void* connection, const void* body, uint32_t length, uint64_t timeoutSeconds, int certificateCheck);
    void (*cancel)(void* connection);
    // Waits for a running callback of the connection to end, then frees it; none comes after.
    void (*destroy)(void* connection);
};

// Installs the table (copied; every function must be set) or, with null, removes it.
void SetWebConnectionFunctions(const WebConnectionFunctions* functions);
// The installed table, or null when the shell installed none (then no HTTP(S) transport exists).
const WebConnectionFunctions* GetWebConnectionFunctions();
