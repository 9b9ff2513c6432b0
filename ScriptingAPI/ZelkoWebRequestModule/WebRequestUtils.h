#pragma once
// ZelkoEngineInternal.WebRequestUtils and UrlTranscoder of "ZelkoEngine.ZelkoWebRequestModule.dll":
// the URL texts of web requests. A script's URL is made absolute against the local base before
// the request takes it; the engine resolves each redirect's "Location" through RedirectTo by
// name. Any attached thread.
#include "Platform/ManagedRuntime/ManagedUri.h"

namespace System::Text::RegularExpressions
{
    struct Regex;
}

namespace ZelkoEngineInternal
{
    struct WebRequestUtils : ManagedObject
    {
        // A host name with at least one dot (an optional port and path after it): a target
        // written without its scheme.
        static System::Text::RegularExpressions::Regex* s_DomainRegex;

        // The URL a script's target names: empty for an empty or null target; a target starting
        // with "/" on the base's scheme and host; a bare domain on the base's scheme; otherwise the
        // target as an absolute URI or, failing that, resolved against the base (the absolute
        // parse's UriFormatException when neither works).
        static ManagedString* MakeInitialUrl(ManagedString* targetUrl, ManagedString* localUrl);
        // The text the native request takes for a parsed target: a local file URI as "file://"
        // and its decoded path, a target that holds escapes unchanged, "scheme:" texts without a
        // hierarchy as written, anything else as its absolute text.
        static ManagedString* MakeUriString(System::Uri* targetUri, ManagedString* targetUrl, bool prependProtocol);
        // The absolute URL a redirect names: redirectUri when it is absolute, else resolved against
        // baseUri. A target starting with "/" is always taken as relative. Null (the request ends
        // with its redirect error) for an empty or malformed target and for a file URI reached
        // from a URL that is not one, so that no peer can turn a request into a local file read.
        static ManagedString* RedirectTo(ManagedString* baseUri, ManagedString* redirectUri);
        // The text's UTF-8 bytes through UrlTranscoder::URLDecode, read back as UTF-8.
        static ManagedString* URLDecode(ManagedString* text);
        ZELKO_MANAGED_CLASS();
    };

    struct UrlTranscoder : ManagedObject
    {
        // "+" becomes a space, "%XY" the byte of the hexadecimal pair (63, "?", when a digit is
        // not one), a "%" without two bytes after it stays; null gives null.
        static ManagedArrayOf<uint8_t>* URLDecode(ManagedArrayOf<uint8_t>* bytes);
        ZELKO_MANAGED_CLASS();
    };
}
