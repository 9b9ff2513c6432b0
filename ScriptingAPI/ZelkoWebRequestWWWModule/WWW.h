#pragma once
// The legacy one-call request of "ZelkoEngine.ZelkoWebRequestWWWModule.dll": constructing it sends
// a GET, or a form POST of the bytes given, with the headers given, through a ZelkoWebRequest
// with a buffer download handler; its properties read the outcome, and a coroutine may wait on it
// (it keeps waiting until the request is done). Main thread.
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/ZelkoWebRequestModule/ZelkoWebRequestModuleClasses.h"

namespace ZelkoEngine
{
    // The headers a WWW request is made with, sent in their order.
    struct WWWHeaders : ManagedDictionary<ManagedString*, ManagedString*>
    {
        ZELKO_MANAGED_CLASS();
    };

    struct WWW : ScriptedWaitInstruction
    {
        Networking::ZelkoWebRequest* m_Request;

        // post null sends a GET; headers null raises NullReferenceException before anything is sent.
        void Ctor(ManagedString* url, ManagedArrayOf<uint8_t>* post, WWWHeaders* headers);
        static WWW* New(ManagedString* url, ManagedArrayOf<uint8_t>* post, WWWHeaders* headers);

        bool get_isDone();
        ManagedString* get_url();
        bool get_keepWaiting() { return !get_isDone(); }
        // 0 until something arrived.
        float get_progress();
        // Null while running and after a success; the request's error text after a network
        // error; "<code> <status name>" for a response code of 400 or more.
        ManagedString* get_error();
        // The body decoded (empty after a network error). A local file is waited for; reading
        // any other request before it is done logs an error and gives the empty text.
        ManagedString* get_text();
        void Dispose();

        // The reason phrase of an HTTP status, empty for one without a name here.
        static const char* GetStatusName(int64_t status);
        ZELKO_MANAGED_CLASS();
    };
}
