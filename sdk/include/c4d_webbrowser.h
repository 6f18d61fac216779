// Opening web pages in the system's browser. The stand-in host opens nothing: it records each address, so that
// the host and tests can see what would have been opened.
#pragma once

#include <vector>

#include "c4d_string.h"

SDK_EXPORT void GeOpenHTML(const String& webaddress);
SDK_EXPORT const std::vector<String>& GetOpenedWebPages();
SDK_EXPORT void ClearOpenedWebPages();
