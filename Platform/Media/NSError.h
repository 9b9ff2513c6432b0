#pragma once
#include <memory>
#include <string>

namespace mediasw
{
// An error the layer hands its callers: a domain, a code and the text a user may read. Immutable;
// shared between threads by shared pointer.
struct NSError
{
    std::string domain;
    int code = 0;
    std::string localizedDescription;

    static std::shared_ptr<NSError> Make(const std::string& domain, int code, const std::string& description)
    {
        return std::make_shared<NSError>(NSError{ domain, code, description });
    }
};

// The layer's error domain and codes.
extern const char* const AVFoundationErrorDomain;
enum AVErrorCode
{
    AVErrorUnknown = -11800,
    AVErrorFileFormatNotRecognized = -11828,
    AVErrorNoDataCaptured = -11805,
    AVErrorContentIsUnavailable = -11863,
    AVErrorUnsupportedURL = -1002,
};
}
