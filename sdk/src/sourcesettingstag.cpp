/*
 * Registers the source-settings tag type with a factory and a description builder. The factory
 * first checks that host memory can still be had. The builder lays out a Basic group and a Source
 * Settings group holding the source link, the element kind, the spline and polygon mode cycles and
 * a primary flag.
 */
#include "c4d_sourcesettingstag.h"

#include <initializer_list>
#include <utility>

#include "c4d_description.h"
#include "c4d_general.h"

namespace {
// The tag comes from host memory: when the host's allocator refuses, no tag is made.
BaseTag* MakeSourceSettingsTag() {
  // A one-byte cleared allocation is freed at once; it only decides whether a tag is made.
  void* probe = NewMemClear(1);
  if (!probe) return nullptr;
  DeleteMem(probe);
  return TagTypes::Plain(Tsourcesettings);
}

BaseContainer Entry(Int32 type, const char* name) {
  // Starts from the type's default description, so only the name is set here.
  BaseContainer bc = GetCustomDataTypeDefault(type);
  bc.SetString(DESC_NAME, String(name));
  return bc;
}

BaseContainer Cycle(const char* name, std::initializer_list<std::pair<Int32, const char*>> items) {
  BaseContainer bc = Entry(DTYPE_LONG, name);
  BaseContainer cycle;
  // Each pair becomes a cycle entry keyed by its value.
  for (const auto& [value, label] : items) cycle.SetString(value, String(label));
  bc.SetContainer(DESC_CYCLE, cycle);
  bc.SetInt32(DESC_CUSTOMGUI, CUSTOMGUI_CYCLE);
  return bc;
}

Bool Describe(Description* d) {
  const DescID group(DescLevel(SOURCESETTINGS_GROUP, DTYPE_GROUP, 0));
  auto param = [&](Int32 id, Int32 type, const BaseContainer& bc) {
    return d->SetParameter(DescID(DescLevel(id, type, 0)), bc, group);
  };
  // The && chain stops at the first SetParameter that fails and returns false. Both groups are
  // added before the parameters that name the group as parent.
  return d->SetParameter(DescID(DescLevel(1, DTYPE_GROUP, 0)), Entry(DTYPE_GROUP, "Basic"), DescID()) &&
         d->SetParameter(group, Entry(DTYPE_GROUP, "Source Settings"), DescID()) &&
         param(SOURCESETTINGS_SOURCE, DTYPE_BASELISTLINK, Entry(DTYPE_BASELISTLINK, "Source")) &&
         param(SOURCESETTINGS_ELEMENTKIND, DTYPE_LONG, Entry(DTYPE_LONG, "Element Kind")) &&
         param(SOURCESETTINGS_SPLINEMODE, DTYPE_LONG,
               Cycle("Spline Mode", {{1, "Points"}, {2, "Deformed"}, {3, "Position"}})) &&
         param(SOURCESETTINGS_POLYGONMODE, DTYPE_LONG,
               Cycle("Polygon Mode",
                     {{1, "All Points"}, {2, "Edge Midpoints"}, {3, "Face Centers"}, {4, "Object Position"}})) &&
         param(SOURCESETTINGS_PRIMARY, DTYPE_BOOL, Entry(DTYPE_BOOL, "Primary"));
}

// Both registrations run during static initialization; the comma expression gives them a place to
// run and yields true.
const bool registered =
    (TagTypes::Add(Tsourcesettings, MakeSourceSettingsTag), DescriptionTypes::Add(Tsourcesettings, Describe), true);
}  // namespace
