// Command buttons, link drop checks and button images of the generator's parameter interface.
#include "Vantorel.h"
#include "VantorelParams.h"

bool QPXVantorel::Message(GeListNode* node, Int32 type, void* data) { return NodeData::Message(node, type, data); }
