/*
 * Records each requested web address in a process-wide list, which can be read and cleared.
 */
#include "c4d_webbrowser.h"

namespace {
std::vector<String>& Opened() {
  static std::vector<String> pages;
  return pages;
}
}  // namespace

void GeOpenHTML(const String& webaddress) { Opened().push_back(webaddress); }
const std::vector<String>& GetOpenedWebPages() { return Opened(); }
void ClearOpenedWebPages() { Opened().clear(); }
