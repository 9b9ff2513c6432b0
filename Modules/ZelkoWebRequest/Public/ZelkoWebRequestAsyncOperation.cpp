#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestAsyncOperation.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include <algorithm>

ZelkoWebRequestAsyncOperation::ZelkoWebRequestAsyncOperation(ZelkoWebRequest* request)
    : AsyncOperation(kMemWebRequest), m_Request(request)
{
    if (m_Request != nullptr)
        m_Request->Retain();
}

ZelkoWebRequestAsyncOperation::~ZelkoWebRequestAsyncOperation()
{
    ReleaseRequest();
}

void ZelkoWebRequestAsyncOperation::ReleaseRequest()
{
    ZelkoWebRequest* request = m_Request;
    m_Request = nullptr;
    if (request != nullptr)
        request->Release();
}

bool ZelkoWebRequestAsyncOperation::IsDone() const
{
    return m_Request == nullptr || m_Request->IsDone();
}

float ZelkoWebRequestAsyncOperation::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    const int handlers = (m_Request->GetDownloadHandler() != nullptr ? 1 : 0) + (m_Request->GetUploadHandler() != nullptr ? 1 : 0);
    if (handlers == 0)
        return 0.0f;
    const float progress = (m_Request->GetUploadProgress() + m_Request->GetDownloadProgress()) / float(handlers);
    return std::clamp(progress, 0.0f, 1.0f);
}

void ZelkoWebRequestAsyncOperation::InvokeCompletion()
{
    AsyncOperation::InvokeCompletion();
    ReleaseRequest();
}
