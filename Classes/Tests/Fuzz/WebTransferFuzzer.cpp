// A whole web transfer from the peer's bytes: an engine request through the shell's connection to
// a loopback peer of this process, and on to its end. Input: a flags byte (bit 0 POST with a body,
// bit 1 the body streamed in pieces, bit 2 HEAD, bit 3 a user and password in the URL, which
// answer a Basic challenge once), then the answers of the peer's connections in order, separated
// by "\n--\n"; every connection after them gets an empty 200. Whatever the answers, the request
// ends, in a terminal state, and a request that ended well carries no error.
#include "Classes/Zelko/ZelkoWWWConnectionDelegate.h"
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/ZelkoWebRequest/Public/UploadHandler/UploadHandlerRaw.h"
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Modules/ZelkoWebRequest/Tests/WebRequestWaiting.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/Shell/Tests/ScriptedHttpPeer.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Utilities/BootConfigData.h"
#include <string>
#include <vector>

namespace
{
ScriptedHttpPeer* s_Peer = nullptr;

std::vector<std::string> Answers(const uint8_t* data, size_t size)
{
    static const std::string kSeparator = "\n--\n";
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> answers;
    size_t at = 0;
    // A bounded number of hops: the redirect limit is the engine's, not the input's.
    while (answers.size() < 8)
    {
        const size_t next = text.find(kSeparator, at);
        answers.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            break;
        at = next + kSeparator.size();
    }
    answers.push_back("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    return answers;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration");
    // Redirect targets may name any host: only the loopback is reached.
    GetBootConfigData().Set("web-loopback-only", "1");
    ZelkoInstallWebConnectionFunctions();
    // Lives to the process's end: its thread serves every input.
    s_Peer = new ScriptedHttpPeer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 16384 || s_Peer->Port() == 0)
        return 0;
    const uint8_t flags = data[0];
    s_Peer->SetAnswers(Answers(data + 1, size - 1));

    ZelkoWebRequest* request = ZelkoWebRequest::Create();
    DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(SCRIPTING_NULL);
    std::string url = s_Peer->Url("/transfer?q=1");
    if (flags & 8)
        url.insert(7, "user:secret@");
    request->SetUrl(url.c_str());
    request->SetDownloadHandler(download);
    UploadHandlerRaw* upload = nullptr;
    if (flags & 1)
    {
        static const uint8_t kBody[] = "a body of some bytes";
        upload = UploadHandlerRaw::Create(SCRIPTING_NULL, kBody, sizeof(kBody));
        request->SetMethod(kWebRequestMethodPost);
        request->SetChunked((flags & 2) != 0);
        request->SetUploadHandler(upload);
    }
    else if (flags & 4)
        request->SetMethod(kWebRequestMethodHead);
    request->Begin();
    // A request that never ends is the fault looked for here.
    if (!WaitUntilDone(*request))
        __builtin_trap();
    if (request->GetState() == kWebRequestDone && request->GetError() > kWebErrorOKCached)
        __builtin_trap();
    request->Release();
    download->Release();
    if (upload != nullptr)
        upload->Release();
    // The redirects' managed strings: collected, and what stays alive shown to the leak check.
    ShowManagedHeapToLeakCheck();
    return 0;
}
