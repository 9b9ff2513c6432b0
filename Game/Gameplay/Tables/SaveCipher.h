#pragma once
// The cipher around the stored text of the progress-flags record: AES-256-CBC with PKCS#7
// padding under a key of 32 bytes derived from the password (PBKDF2-HMAC-SHA1, no salt, 100
// iterations), the initialisation vector the ASCII bytes of a 16-character text of the game's
// data, Base64 for the stored form. The same text and password always give the same stored
// text. Neither the password nor the vector is built into the program: the caller passes the
// password and the vector is set once from the data. Failures raise the class library's errors
// (a null text ArgumentNullException, text that is not Base64 FormatException, a text stored
// under another key or vector CryptographicException, no vector set InvalidOperationException).
// Main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

struct SaveCipher : ManagedObject
{
    static constexpr int kKeyIterations = 100;
    static constexpr int kVectorLength = 16;
    static constexpr int kKeyLength = 32;

    static ManagedString* Encrypt(ManagedString* text, ManagedString* password);
    static ManagedString* Decrypt(ManagedString* text, ManagedString* password);

    // The vector's text, which must be 16 ASCII characters; false (and nothing set) otherwise.
    static bool SetInitialisationVector(ManagedString* text);
    static ManagedArray* s_Vector; // 16 bytes once set
    ZELKO_MANAGED_CLASS();
};
