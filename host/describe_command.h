// `vantorel-host describe`: starts a module, makes one generator object and prints its parameter interface as
// the attribute manager would lay it out, with the entries that the current values grey out.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "c4d_description.h"
#include "c4d_types.h"

class BaseObject;

struct DescribeOptions {
  std::string module;  // empty: the release-23 module beside the host (DefaultModulePath)
  Int32 hostVersion = 0;  // 0: the version that the module's release serves (DefaultHostVersion)
  // Int32 parameter values written into the object's container before it is described (id, value).
  std::vector<std::pair<Int32, Int32>> values;
};

// Prints one line per entry, indented under its group or tab: kind, id, label in quotes, and "(greyed)" for a
// disabled parameter; under a choice entry one line per value it offers, "value V "LABEL"". Answers the exit
// status: 0; 2 when the module file cannot be used or a --set id is none that the generator's description holds;
// 3 when the module refuses the host version or registers no generator on it.
int RunDescribe(const DescribeOptions& options, std::ostream& out, std::ostream& err);

// Every entry that a generator's description can hold, by id, as first described: some entries appear only for
// some values of a choice (the emitter links for an Orientation, the count budget for a LengthMode), so the
// description is taken for each value of each choice in turn. The generator's values are left as they were.
std::map<Int32, DescriptionEntry> DescribableEntries(BaseObject* op);
