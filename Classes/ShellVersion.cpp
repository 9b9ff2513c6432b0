/*
 * Joins the version text from string literals at compile time, leaving the commit out when its
 * string is empty.
 */
#include "Classes/ShellVersion.h"
#include "ShellVersionText.h"

const char* GetShellVersionText()
{
    return ZELKO_PROJECT_COMMIT[0] != '\0' ? "ZelkoPlayer " ZELKO_PROJECT_VERSION " (commit " ZELKO_PROJECT_COMMIT ")"
                                           : "ZelkoPlayer " ZELKO_PROJECT_VERSION;
}
