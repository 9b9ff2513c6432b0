#pragma once
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

// The JPEG coders' error manager: the library's standard one, whose message it prints, but whose
// exit returns to the coder's recovery point instead of ending the process. The coder sets the
// point with setjmp before any library call that can fail, and keeps no object with a destructor
// alive across it.
struct JPEGErrors
{
    jpeg_error_mgr manager;
    jmp_buf recovery;
};

[[noreturn]] inline void RecoverFromJPEGError(j_common_ptr library)
{
    (*library->err->output_message)(library);
    longjmp(reinterpret_cast<JPEGErrors*>(library->err)->recovery, 1);
}

// Installs the manager on a compressor's or decompressor's error field.
inline jpeg_error_mgr* UseJPEGErrors(JPEGErrors& errors)
{
    jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &RecoverFromJPEGError;
    return manager;
}
