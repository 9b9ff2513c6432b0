#pragma once
// The operation a sent web request hands to scripts. It holds one reference on its request until
// its completion has been delivered (main thread), and answers done once the request has ended or
// is let go. Reference counted atomically (AsyncOperation); its request's state is read with
// acquire order.
#include "Runtime/Misc/AsyncOperation.h"

class ZelkoWebRequest;

class ZelkoWebRequestAsyncOperation : public AsyncOperation
{
public:
    // Retains request.
    explicit ZelkoWebRequestAsyncOperation(ZelkoWebRequest* request);
    ~ZelkoWebRequestAsyncOperation() override;

    bool IsDone() const override;
    // 1.0 once done; else the mean of the upload and download progress of the handlers set
    // (0.0 with neither), kept within 0 to 1.
    float GetProgress() const override;
    // The base's completion (callback and managed event), then the request is let go.
    void InvokeCompletion() override;

    ZelkoWebRequest* GetRequest() const { return m_Request; }

private:
    void ReleaseRequest();

    ZelkoWebRequest* m_Request;
};
