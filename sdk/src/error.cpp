/*
 * Builds the host's out-of-memory error with its fixed message.
 */
#include "c4d_error.h"

HostError OutOfMemoryError() { return HostError(HOSTERRORCODE::OUTOFMEMORY, String("Out of memory.")); }
