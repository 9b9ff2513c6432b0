#pragma once
#include "Runtime/Utilities/CoreString.h"

// An absolute http or https URL taken apart: scheme, user information, host, port, path, query
// and fragment, each as written (the user and password percent-decoded). Text() puts the parts
// back, with or without the user information; Resolve makes a reference (a redirect's "Location")
// absolute against this URL. A plain value; no shared state.
class WebUrl
{
public:
    // False for text that is not an absolute URL with a host (the connection's -1002).
    bool Parse(const char* text);
    core::string Text(bool withUserInformation) const;
    // The absolute form of reference (absolute, network-path, absolute-path or relative) against
    // this URL, without user information; empty when reference is malformed.
    core::string Resolve(const char* reference) const;

    // The scheme as written, compared ignoring case by IsHttp/IsHttps.
    bool IsHttp() const;
    bool IsHttps() const;
    // The port given, else the scheme's default.
    uint16_t EffectivePort() const;
    // "host" or "host:port" as the request's "Host" header gives it.
    core::string HostHeader() const;
    // The path (at least "/") and the query: the request target.
    core::string RequestTarget() const;

    core::string scheme;
    bool hasUser = false;
    core::string user;
    bool hasPassword = false;
    core::string password;
    core::string host;
    int port = -1;
    core::string path;
    bool hasQuery = false;
    core::string query;
    bool hasFragment = false;
    core::string fragment;

private:
    // The raw user information, kept so that Text gives it back as written.
    core::string m_UserInformation;
};
