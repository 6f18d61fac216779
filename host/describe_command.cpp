#include "describe_command.h"

#include <map>
#include <utility>
#include <vector>

#include "c4d.h"
#include "message_text.h"
#include "module_loader.h"
#include "run_command.h"
#include "scene_build.h"

namespace {
const char* KindName(Int32 dtype) {
  switch (dtype) {
    case DTYPE_GROUP: return "group";
    case DTYPE_SEPARATOR: return "separator";
    case DTYPE_BUTTON: return "button";
    case DTYPE_LONG: return "int";
    case DTYPE_REAL: return "float";
    case DTYPE_BOOL: return "bool";
    case DTYPE_TIME: return "time";
    case DTYPE_VECTOR: return "vector";
    case DTYPE_BASELISTLINK: return "link";
    case 1009290: return "list";
    case 440000246: return "fields";
    default: return "value";
  }
}

// A label of the module's as the tree shows it: whole, in quotes, with control bytes spelled out.
std::string Label(const String& text) { return "\"" + EscapeControls(text.GetStd()) + "\""; }

// The values that a choice entry offers, one line each under the entry: "value 6 "Object (Z+)"".
void PrintChoices(const BaseContainer& settings, int level, std::ostream& out) {
  const BaseContainer* choices = settings.GetContainerInstance(DESC_CYCLE);
  if (!choices) return;
  for (Int32 i = 0; i < choices->GetCount(); ++i) {
    const Int32 value = choices->GetIndexId(i);
    out << std::string(static_cast<size_t>(level) * 2, ' ') << "value " << value << " "
        << Label(choices->GetData(value).GetString()) << "\n";
  }
}

void Print(const Description& d, GeListNode* node, std::ostream& out) {
  std::map<Int32, int> depth;  // indentation of each group or tab
  for (Int32 i = 0; i < d.GetEntryCount(); ++i) {
    const DescriptionEntry& e = d.GetEntry(i);
    const Int32 id = e.id.GetFirstId();
    const Int32 parent = e.parent.GetDepth() > 0 ? e.parent.GetFirstId() : 0;
    const auto up = depth.find(parent);
    const int level = up == depth.end() ? 0 : up->second + 1;
    const bool tab = parent == kGeneratorPluginId;
    if (e.id[0].dtype == DTYPE_GROUP) depth[id] = level;
    out << std::string(static_cast<size_t>(level) * 2, ' ') << (tab ? "tab" : KindName(e.id[0].dtype)) << " " << id;
    if (const GeData* name = e.settings.GetDataPointer(DESC_NAME)) out << " " << Label(name->GetString());
    if (e.settings.GetInt32(DESC_CUSTOMGUI) == CUSTOMGUI_BITMAPBUTTON) out << " (bitmap)";
    const bool enabled = node->GetNodeData()->GetDEnabling(node, e.id, GeData(), DESCFLAGS_ENABLE::NONE, &e.settings);
    if (!enabled) out << " (greyed)";
    out << "\n";
    PrintChoices(e.settings, level + 1, out);
  }
}

// Adds the entries of the generator's description for its current values to entries (an id seen before keeps
// its first settings); with choices, also the choice entries among them and the values each offers.
void AddDescribed(BaseObject* op, std::map<Int32, DescriptionEntry>& entries,
                  std::vector<std::pair<Int32, Int32>>* choices = nullptr) {
  // Freed however the walk ends (the map and the list may run out of memory).
  struct Owned {
    Description* d = Description::Alloc();
    ~Owned() {
      if (d) Description::Free(d);
    }
  } owned;
  Description* d = owned.d;
  DESCFLAGS_DESC flags = DESCFLAGS_DESC::NONE;
  if (!d || !GetNodeDescription(op, d, flags)) return;
  for (Int32 i = 0; i < d->GetEntryCount(); ++i) {
    const DescriptionEntry& e = d->GetEntry(i);
    const Int32 id = e.id.GetFirstId();
    entries.emplace(id, e);
    const BaseContainer* cycle = e.settings.GetContainerInstance(DESC_CYCLE);
    if (!choices || !cycle) continue;
    for (Int32 k = 0; k < cycle->GetCount(); ++k) choices->emplace_back(id, cycle->GetIndexId(k));
  }
}
}  // namespace

std::map<Int32, DescriptionEntry> DescribableEntries(BaseObject* op) {
  std::map<Int32, DescriptionEntry> entries;
  std::vector<std::pair<Int32, Int32>> choices;
  AddDescribed(op, entries, &choices);
  const BaseContainer start = *op->GetDataInstance();
  for (const auto& [id, value] : choices) {
    op->GetDataInstance()->SetInt32(id, value);
    AddDescribed(op, entries);
    *op->GetDataInstance() = start;
  }
  return entries;
}

namespace {
// Writes the --set values into the generator. Each id must be one that its description can hold; otherwise the
// value would be written where nothing reads it, and the user would not learn of the typing error.
bool SetValues(BaseObject* op, const DescribeOptions& options, std::ostream& err) {
  const std::map<Int32, DescriptionEntry> describable = DescribableEntries(op);
  for (const auto& [id, value] : options.values) {
    if (describable.count(id) == 0) {
      err << "vantorel-host: --set " << id << "=" << value << ": the generator's description holds no entry " << id
          << "\n";
      return false;
    }
  }
  for (const auto& [id, value] : options.values) op->GetDataInstance()->SetInt32(id, value);
  return true;
}
}  // namespace

int RunDescribe(const DescribeOptions& options, std::ostream& out, std::ostream& err) {
  const std::string modulePath = options.module.empty() ? DefaultModulePath() : options.module;
  LoadedModule module;
  std::string error;
  if (!module.Open(modulePath, error)) {
    err << "vantorel-host: " << SafeLine(error) << "\n";
    return 2;
  }
  const Int32 hostVersion = options.hostVersion != 0 ? options.hostVersion : DefaultHostVersion(modulePath);
  const Int32 init = module.InitSys(hostVersion);
  if (init == C4DPL_ERROR_VERSION) {
    err << "vantorel-host: module " << PathForMessage(modulePath) << " refuses host version " << hostVersion
        << "\n";
    module.End();
    return 3;
  }
  if (init != 1 || module.Start() != 1 || !FindObjectPlugin(kGeneratorPluginId)) {
    err << "vantorel-host: module " << PathForMessage(modulePath) << " registers no generator on host version " << hostVersion
        << "\n";
    module.End();
    ClearObjectPlugins();
    return 3;
  }
  int status = 0;
  {
    BaseDocument* doc = BaseDocument::Alloc();
    BaseObject* op = BaseObject::Alloc(kGeneratorPluginId);
    if (!op) {
      err << "vantorel-host: the generator could not be created\n";
      status = 2;
    } else {
      doc->InsertObject(op, nullptr);
      if (SetValues(op, options, err)) {
        Description* d = Description::Alloc();
        DESCFLAGS_DESC flags = DESCFLAGS_DESC::NONE;
        if (GetNodeDescription(op, d, flags)) Print(*d, op, out);
        Description::Free(d);
      } else {
        status = 2;
      }
    }
    // The objects' plug-in code lives in the module: they go before it does.
    BaseDocument::Free(doc);
  }
  module.End();
  ClearObjectPlugins();
  return status;
}
