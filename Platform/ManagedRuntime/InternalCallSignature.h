#pragma once
// Signature fingerprints shared by the registering side and the binding side of internal calls.
// Free of runtime types, so the engine's registration header may include it.
#include <cstdint>

// Fingerprint of a C++ function type; 0 means "not known" and matches any.
template<class Function>
uint64_t InternalCallSignatureFingerprint()
{
    // The function name spells out the template argument, so it differs for every signature.
    const char* text = __PRETTY_FUNCTION__;
    uint64_t hash = 14695981039346656037ull;
    for (; *text; ++text)
        hash = (hash ^ static_cast<unsigned char>(*text)) * 1099511628211ull;
    return hash;
}
