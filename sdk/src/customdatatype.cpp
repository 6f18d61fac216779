/*
 * Maps custom data type ids to factories for default values. A GeData built with DEFAULTVALUETYPE
 * is set from that default, and is left as constructed when the id has no factory or its factory
 * is empty.
 */
#include <map>

#include "c4d_basecontainer.h"

namespace {
std::map<Int32, CustomDataTypes::Factory>& Defaults() {
  static std::map<Int32, CustomDataTypes::Factory> factories;
  return factories;
}
}  // namespace

void CustomDataTypes::Add(Int32 typeId, Factory makeDefault) { Defaults()[typeId] = std::move(makeDefault); }

std::unique_ptr<CustomDataType> CustomDataTypes::MakeDefault(Int32 typeId) {
  auto it = Defaults().find(typeId);
  if (it == Defaults().end() || !it->second) return nullptr;
  return it->second();
}

GeData::GeData(Int32 customTypeId, DEFAULTVALUETYPE) {
  if (std::unique_ptr<CustomDataType> value = CustomDataTypes::MakeDefault(customTypeId)) SetCustomDataType(*value);
}
