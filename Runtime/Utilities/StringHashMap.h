#pragma once
#include "Runtime/Utilities/OpenHashMap.h"

// Maps keyed by engine strings: XXH32 of the characters, keys copied with the map's label.
template<class Value>
using StringHashMap = OpenHashMap<core::string, Value, OpenHashStringHash>;
