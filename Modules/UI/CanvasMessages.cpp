// The UI canvas's engine messages. The canvas component is not part of this program; its messages
// still take part in the engine's message table, its numbering and its conflict check.
#include "Runtime/BaseClasses/MessageDefinition.h"

MessageDefinition kOnCanvasHierarchyChanged("OnCanvasHierarchyChanged", 1);
MessageDefinition kOnCanvasGroupChanged("OnCanvasGroupChanged", 1);
