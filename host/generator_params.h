// The generator's parameters by name, as scene files address them: id and stored value type of each.
#pragma once

#include <string>
#include <vector>

#include "c4d_types.h"

enum class ParamKind {
  Int32,
  Float,
  Bool,
  Vector,
  Time,        // seconds in a scene file
  ObjectLink,  // an object's name
  TagLink,     // a tag's name
  ObjectList,  // an in/exclude list: object names
  FieldList,   // field layers
  Button,      // a command: no stored value
};

struct GeneratorParam {
  const char* name;
  Int32 id;
  ParamKind kind;
};

// Every named parameter of the generator, in the order of the parameter record.
const std::vector<GeneratorParam>& GeneratorParams();
// The parameter of that name or id, or null.
const GeneratorParam* FindGeneratorParam(const std::string& name);
const GeneratorParam* FindGeneratorParam(Int32 id);
// Readable name of a kind, for messages ("an integer", "a link to an object", ...).
const char* DescribeParamKind(ParamKind kind);
