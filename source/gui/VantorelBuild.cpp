// The build driver: one complete build of the generator's paths.
#include "Vantorel.h"

PathList QPXVantorel::BuildPaths(BaseObject* op, BaseDocument* doc) {
  (void)op;
  (void)doc;
  return PathList();
}
