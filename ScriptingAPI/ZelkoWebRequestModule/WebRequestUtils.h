#pragma once
// ZelkoEngineInternal.WebRequestUtils of "ZelkoEngine.ZelkoWebRequestModule.dll": the URL texts of
// web requests. The engine resolves each redirect's "Location" through RedirectTo by name. Any
// attached thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace ZelkoEngineInternal
{
    struct WebRequestUtils : ManagedObject
    {
        // The absolute URL a redirect names: redirectUri when it is absolute, else resolved against
        // baseUri (parsed as absolute). A target starting with "/" is always taken as relative (a
        // rooted path is no file URI here). An empty target raises IndexOutOfRangeException, a
        // malformed one UriFormatException.
        static ManagedString* RedirectTo(ManagedString* baseUri, ManagedString* redirectUri);
        ZELKO_MANAGED_CLASS();
    };
}
