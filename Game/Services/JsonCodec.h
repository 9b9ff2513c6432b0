#pragma once
// The game's JSON reader and writer over generic values: null, boxed Boolean, String, boxed
// Int64 (numbers without '.' or exponent), boxed Double, Dictionary<string, object> (insertion
// ordered) and List<object>. The writer is compact (no white space) and writes numbers in the
// invariant round-trip forms; the reader is lenient: most malformations give null where the
// broken value stands, and the few listed in JsonParser raise System.FormatException. Any
// attached thread; one parser or serializer per text.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

// The token kinds of the reader.
enum class JsonToken : int32_t
{
    End = 0,
    ObjectStart = 1,
    ObjectEnd = 2,
    ArrayStart = 3,
    ArrayEnd = 4,
    Colon = 5,
    Comma = 6,
    String = 7,
    Number = 8,
    True = 9,
    False = 10,
    Null = 11
};

struct JsonCodec : ManagedObject
{
    // Objects and arrays nest at most this deep; deeper text raises FormatException.
    static constexpr int kMaximumDepth = 256;

    // Null text gives null. Text after the first complete value is ignored.
    static ManagedObject* Deserialize(ManagedString* text);
    static ManagedString* Serialize(ManagedObject* value);
    ZELKO_MANAGED_CLASS();
};
