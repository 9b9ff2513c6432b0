// The grid's engine message. The grid component is not part of this program; its message still
// takes part in the engine's message table, its numbering and its conflict check.
#include "Runtime/BaseClasses/MessageDefinition.h"

MessageDefinition kOnGridDimensionsChanged("OnGridDimensionsChanged", 0);
