#include "Runtime/Utilities/PlayerPrefs.h"

namespace
{
// All zero at load, so it exists before any static constructor can register on it.
CallbackArray<int> s_DeleteAllCallbacks;
}

CallbackArray<int>& PlayerPrefsDeleteAllCallbacks()
{
    return s_DeleteAllCallbacks;
}
