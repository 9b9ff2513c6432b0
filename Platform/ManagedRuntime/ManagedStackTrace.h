#pragma once
// The class library's stack-trace and stack-frame objects over the frames the runtime captures:
// at throw for an exception, or now for the current stack. A frame knows its method (and so the
// declaring type); the compiled-in code carries no file names or lines, so a frame's file is
// null and its line 0. Frames of C++ code that is no registered method are left out. Any
// attached thread.
#include "Platform/ManagedRuntime/ManagedReflection.h"

namespace System
{
    namespace Diagnostics
    {
        struct StackFrame : ManagedObject
        {
            Reflection::MethodBase* m_Method;
            ManagedString* m_FileName;
            int32_t m_LineNumber;

            Reflection::MethodBase* GetMethod() { return m_Method; }
            ManagedString* GetFileName() { return m_FileName; }
            int32_t GetFileLineNumber() { return m_LineNumber; }
            ZELKO_MANAGED_CLASS();
        };

        struct StackTrace : ManagedObject
        {
            ManagedArrayOf<StackFrame*>* m_Frames;

            // The current stack without the constructor's own frames and the innermost skipFrames.
            void Ctor(int32_t skipFrames, bool needFileInfo);
            // The frames captured when the exception was raised.
            void Ctor(Exception* exception, bool needFileInfo);
            int32_t get_FrameCount() { return m_Frames != nullptr ? m_Frames->length : 0; }
            StackFrame* GetFrame(int32_t index);
            ZELKO_MANAGED_CLASS();
        };
    }
}
