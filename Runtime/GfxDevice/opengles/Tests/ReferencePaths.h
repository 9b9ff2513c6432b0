#pragma once
// Where the OpenGL ES tests' reference frames are kept.
#include <string>

// The path of the named reference frame in the references folder.
inline std::string ReferencePath(const char* name)
{
    // Appended in steps: GCC's bounds warning misreads the one-expression form.
    std::string path = ZELKO_GLES_REFERENCES_FOLDER;
    path += '/';
    path += name;
    return path;
}
