#pragma once
// System.Uri, the least the web request scripts use: absolute and relative references parsed,
// a reference resolved against an absolute base (the URI syntax's reference resolution: dot
// segments removed, the base's query kept only for a reference without path and query), and the
// absolute text (scheme and host in lower case, the scheme's default port dropped, "/" for the
// empty path of a URI with a host, bytes a URI may not hold percent-escaped, escapes kept).
// Text that is no URI of the kind asked for raises System.UriFormatException. A Uri never
// changes once made; any attached thread. Lives in "System.dll".
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace System
{
    enum UriKind : int32_t
    {
        kUriKindRelativeOrAbsolute = 0,
        kUriKindAbsolute = 1,
        kUriKindRelative = 2,
    };

    struct UriFormatException : FormatException
    {
        ZELKO_MANAGED_CLASS();
    };

    struct Uri : ManagedObject
    {
        ManagedString* m_OriginalString;
        ManagedString* m_Scheme; // lower case; null for a relative reference
        ManagedString* m_UserInfo; // null when none
        ManagedString* m_Host; // null without an authority
        ManagedString* m_Path;
        ManagedString* m_Query; // with its "?"; null when none
        ManagedString* m_Fragment; // with its "#"; null when none
        int32_t m_Port; // -1: none written
        bool m_IsAbsolute;

        // The constructors Uri(string, UriKind) and Uri(Uri, Uri); a null argument raises
        // ArgumentNullException, a relative base InvalidOperationException.
        void Ctor(ManagedString* text, UriKind kind);
        void CtorRelative(Uri* baseUri, Uri* relativeUri);
        static Uri* New(ManagedString* text, UriKind kind);
        static Uri* NewRelative(Uri* baseUri, Uri* relativeUri);

        bool get_IsAbsoluteUri() { return m_IsAbsolute; }
        ManagedString* get_OriginalString() { return m_OriginalString; }
        // The members of an absolute URI; a relative one raises InvalidOperationException.
        ManagedString* get_AbsoluteUri();
        ManagedString* get_Scheme();
        ManagedString* get_Host();
        int32_t get_Port();
        ManagedString* get_AbsolutePath();
        ManagedString* get_PathAndQuery();
        ManagedString* get_Query();
        ManagedString* get_Fragment();
        bool get_IsFile();
        // "localhost", 127.x.x.x, ::1, and a file URI without a host.
        bool get_IsLoopback();
        // The absolute text of an absolute URI, the original text of a relative one.
        ManagedString* ToString();
        ZELKO_MANAGED_CLASS();
    };
}
ZELKO_DECLARE_MANAGED_ENUM(System::UriKind);
