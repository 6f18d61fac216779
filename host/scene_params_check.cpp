#include "scene_params_check.h"

#include <map>
#include <new>

#include "c4d.h"
#include "describe_command.h"
#include "message_text.h"
#include "scene_build.h"

namespace {
// What an entry of the interface is when it holds no value, or null when it holds one.
const char* Holder(const DescriptionEntry& e) {
  switch (e.id[0].dtype) {
    case DTYPE_GROUP:
      return e.parent.GetDepth() > 0 && e.parent.GetFirstId() == kGeneratorPluginId ? "a tab" : "a group";
    case DTYPE_SEPARATOR: return "a separator";
    case DTYPE_BUTTON: return "a button";
    default: return nullptr;
  }
}

// The values of a choice as the parameter tables write them: 0 "Total Length", 1 "Count".
std::string ChoiceList(const BaseContainer& cycle) {
  std::string out;
  for (Int32 i = 0; i < cycle.GetCount(); ++i) {
    const Int32 value = cycle.GetIndexId(i);
    std::string label = cycle.GetData(value).GetString().GetStd();
    const size_t a = label.find_first_not_of(' '), b = label.find_last_not_of(' ');
    label = a == std::string::npos ? "" : label.substr(a, b - a + 1);
    out += (i > 0 ? ", " : "") + std::to_string(value) + " " + QuoteForMessage(label);
  }
  return out;
}

struct Checker {
  std::map<Int32, DescriptionEntry> described;  // every entry, for any value of the choices
  std::string file;
  std::vector<std::string>* notes = nullptr;
  std::string error;

  // The parameter as the message names it: its key, and its name when it was given by id.
  static std::string Named(const SceneParam& p) {
    const GeneratorParam* named = FindGeneratorParam(p.id);
    std::string out = "parameter " + QuoteForMessage(p.key);
    if (named && p.key != named->name) out += std::string(" (") + named->name + ")";
    return out;
  }

  bool Param(const SceneObject& so, const SceneParam& p) {
    const std::string at = file + ": " + so.place + " params: " + Named(p);
    const auto entry = described.find(p.id);
    if (entry == described.end()) {
      const GeneratorParam* hidden = FindGeneratorParam(p.id);  // named, yet in no description
      if (hidden && hidden->kind != ParamKind::Button) return true;
      error = at + ": the generator holds no parameter " + std::to_string(p.id) +
              " (vantorel-host describe lists the ids of its interface)";
      return false;
    }
    if (const char* holder = Holder(entry->second)) {
      error = at + ": " + std::to_string(p.id) + " is " + holder + " of the generator's interface and holds no value";
      return false;
    }
    const BaseContainer* cycle = entry->second.settings.GetContainerInstance(DESC_CYCLE);
    if (p.kind != ParamKind::Int32 || !cycle || cycle->GetDataPointer(static_cast<Int32>(p.i))) return true;
    notes->push_back(SafeLine(at + ": " + std::to_string(p.i) + " is none of the values it takes (" +
                              ChoiceList(*cycle) + "); the generator keeps it as given"));
    return true;
  }

  bool Objects(const std::vector<SceneObject>& objects) {
    for (const SceneObject& so : objects) {
      if (so.type == "vantorel")
        for (const SceneParam& p : so.params)
          if (!Param(so, p)) return false;
      if (!Objects(so.children)) return false;
    }
    return true;
  }
};
}  // namespace

bool CheckSceneParams(const SceneDescription& scene, std::vector<std::string>& notes, std::string& error) {
  // Past the memory limit the description may come out short, and ids that the generator does hold would be
  // refused: the check is then out of memory. A run that met the limit before is not checked (its first frame
  // says that the limit was reached).
  if (!SceneHasGenerator(scene) || MemoryLimitReached()) return true;
  // A generator of the scene's kind, made only to be described; freed however the description ends.
  struct Probe {
    BaseObject* op = BaseObject::Alloc(kGeneratorPluginId);
    ~Probe() {
      if (op) BaseObject::Free(op);
    }
  } probe;
  Checker checker;
  if (probe.op) checker.described = DescribableEntries(probe.op);
  if (MemoryLimitReached()) throw std::bad_alloc();
  if (!probe.op) return true;  // the build reports a generator that cannot be made
  checker.file = PathForMessage(scene.file);
  checker.notes = &notes;
  if (checker.Objects(scene.objects)) return true;
  error = SafeLine(checker.error);
  return false;
}
