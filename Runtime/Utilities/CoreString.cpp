/*
 * Instantiates the char string members that CoreString.h declares extern.
 */
#include "Runtime/Utilities/CoreStringImpl.h"

namespace core
{
template class StringStorageDefault<char>;
template class basic_string<char>;
}
