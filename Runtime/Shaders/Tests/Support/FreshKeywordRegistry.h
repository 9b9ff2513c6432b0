#pragma once
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"

// While it lives, the keyword registry is made anew with only its built-in names; the test's new
// names go with it when it ends. Main thread, no other user of the registry meanwhile.
class FreshKeywordRegistry
{
public:
    FreshKeywordRegistry() { Restart(); }
    ~FreshKeywordRegistry() { Restart(); }
    FreshKeywordRegistry(const FreshKeywordRegistry&) = delete;
    FreshKeywordRegistry& operator=(const FreshKeywordRegistry&) = delete;

private:
    static void Restart()
    {
        CleanupShaderKeywords();
        RegisterBuiltinShaderKeywords();
    }
};
