#include "run_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <vector>

#include "c4d.h"
#include "message_text.h"
#include "module_loader.h"
#include "input_files.h"
#include "output_files.h"
#include "output_names.h"
#include "process_limits.h"
#include "run_destinations.h"
#include "run_output.h"
#include "run_picture.h"
#include "scene_build.h"
#include "scene_eval.h"
#include "scene_format.h"
#include "scene_params_check.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kDefaultModule = "QPX Vantorel R23.xdl64";

std::string Describe(const OutputShape& s) {
  switch (s.kind) {
    case OutputShape::Kind::None: return "no output";
    case OutputShape::Kind::Spline: {
      const size_t segments = s.segments.empty() && !s.points.empty() ? 1 : s.segments.size();
      return "spline, " + std::to_string(segments) + " segments, " + std::to_string(s.points.size()) + " points";
    }
    case OutputShape::Kind::Null: return "null with " + std::to_string(s.children.size()) + " splines";
    case OutputShape::Kind::Other: return "object of type " + std::to_string(s.type);
  }
  return "";
}
// The names of the generators in the order the host evaluates them: depth first, parents before children.
void GeneratorNames(const std::vector<SceneObject>& objects, std::vector<std::string>& names) {
  for (const SceneObject& o : objects) {
    if (o.type == "vantorel") names.push_back(o.name);
    GeneratorNames(o.children, names);
  }
}

// Every OBJ file that the scene's objects were read from, with the object that reads it.
void ObjInputs(const std::vector<SceneObject>& objects, InputFiles& inputs) {
  for (const SceneObject& o : objects) {
    if (!o.objFile.empty()) inputs.Add(o.objFile, "the OBJ file of object " + QuoteForMessage(o.name));
    ObjInputs(o.children, inputs);
  }
}

// Standard error into a file that the run reads (`2>>scene.json`): every line there, the refusal's too, would
// change an input, so the run ends with status 2 and says nothing.
bool StandardErrorIntoAnInput(const InputFiles& inputs, std::ostream& err) {
  return &err == &std::cerr && !inputs.FindOpen(STDERR_FILENO).empty();
}

// The files that the run reads before its scene: the scene, the module and the module's resources. kRunOk; or
// kRunBadInput when standard error goes into one of them, kRunFailed when memory runs out meanwhile (where standard
// error goes is not known then): in both, nothing is said.
int FirstInputs(const RunOptions& options, const std::string& modulePath, std::ostream& err, InputFiles& inputs) {
  try {
    inputs.Add(options.scene, "the scene file");
    inputs.Add(modulePath, "the module file");
    // The module reads its icons and descriptions from the resource folder beside it.
    inputs.AddFolder((fs::path(modulePath).parent_path() / "res").string(), "a resource file of the module");
    return StandardErrorIntoAnInput(inputs, err) ? kRunBadInput : kRunOk;
  } catch (const std::bad_alloc&) {
    return kRunFailed;
  }
}

// The files that the module has read since it was loaded (its icons, where a link in its resources leads).
void AddFilesRead(InputFiles& inputs) {
  for (const FileIdentity& f : GetFilesRead())
    inputs.Add(static_cast<dev_t>(f.device), static_cast<ino_t>(f.inode), "a resource file of the module");
}

std::string ModulePathOf(const RunOptions& options) {
  return options.module.empty() ? DefaultModulePath() : options.module;
}


// The file names of the run's generators, fixed before the first frame so that the names checked are the names
// written.
StemNamer GeneratorStems(const SceneDescription& scene) {
  std::vector<std::string> names;
  GeneratorNames(scene.objects, names);
  StemNamer namer;
  for (const std::string& n : names) namer.Stem(n);
  return namer;
}

// Ends the module when the run leaves, whichever way it leaves.
struct ModuleSession {
  LoadedModule& module;
  bool registryWasEmpty;
  ~ModuleSession() {
    module.End();
    // The module's allocators leave with the module.
    if (registryWasEmpty) ClearObjectPlugins();
  }
};

constexpr Int64 kNoFrame = INT64_MIN;

int RunWithinLimit(const RunOptions& options, const std::string& modulePath, InputFiles& inputs, std::ostream& out,
                   std::ostream& err, Int64& frameAt, bool standardOutputClosed, std::string& limitNote);

// Whether standard error goes into an input, as far as the inputs are known; false when that cannot be told for
// want of memory.
bool StandardErrorMayBeIntoAnInput(const InputFiles& inputs, std::ostream& err) noexcept {
  try {
    return StandardErrorIntoAnInput(inputs, err);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
}  // namespace

std::string DefaultModulePath() {
  // The modules are built into modules/ beside the host's bin/.
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = exe.parent_path().parent_path() / "modules" / kDefaultModule;
    if (fs::exists(beside, ec)) return beside.string();
  }
#ifdef VANTOREL_MODULE_DIR
  return (fs::path(VANTOREL_MODULE_DIR) / kDefaultModule).string();
#else
  return kDefaultModule;
#endif
}

Int32 DefaultHostVersion(const std::string& modulePath) {
  const std::string file = fs::path(modulePath).filename().string();
  if (file.find("R23") != std::string::npos) return 23110;
  if (file.find("R21") != std::string::npos) return 21207;
  return 20026;
}

Int64 DefaultMemoryLimit() {
  const CgroupLimit group = FindCgroupLimit();
  return DefaultMemoryLimitFor(PhysicalMemory(), AddressSpaceLimit(), AddressSpaceInUse(), group.limit, group.used);
}

int RunScene(const RunOptions& options, std::ostream& out, std::ostream& err) {
  // Before any file is opened: a closed standard stream gets a stand-in, so no output file can take its number.
  const bool standardOutputClosed = PlugClosedStandardStreams();
  // Before anything is written.
  const std::string modulePath = ModulePathOf(options);
  InputFiles inputs;
  if (const int status = FirstInputs(options, modulePath, err, inputs); status != kRunOk) return status;
  RunSignals signals;
  // Every allocation of the run, the module's and Embree's too, counts against one limit. Under an address-space
  // limit it must run out before the address space does, as libraries may not survive an allocation that the
  // system refuses; in a memory cgroup before the group's memory does, as the system ends a program that takes
  // more. The limit is worked out from what is left now, and a run that it leaves too little is refused before it
  // begins.
  const Int64 space = AddressSpaceLimit(), spaceInUse = AddressSpaceInUse();
  const CgroupLimit group = FindCgroupLimit();
  const Int64 bySpace = AddressSpaceMemoryLimit(space, spaceInUse);
  const Int64 byGroup = CgroupMemoryLimit(group.limit, group.used);
  if (bySpace == 0 || byGroup == 0) {
    err << "vantorel-host: " << (bySpace == 0 ? TooLittleAddressSpace(space, spaceInUse) : TooLittleCgroupMemory(group))
        << "\n";
    return kRunFailed;
  }
  const Int64 allowed = std::min(bySpace, byGroup);
  Int64 limit = options.memoryLimit > 0
                    ? options.memoryLimit
                    : DefaultMemoryLimitFor(PhysicalMemory(), space, spaceInUse, group.limit, group.used);
  // Said once the run knows that standard error goes into none of its inputs (an OBJ file is known only from the
  // scene), and before any other line of the run: it tells why the limit is what it is.
  std::string limitNote;
  if (limit > allowed) {
    limitNote = "vantorel-host: --memory-limit " + SizeText(limit) + " is more than " +
                (bySpace <= byGroup ? "the address-space limit (ulimit -v) of " + KibText(space)
                                    : CgroupLimitText(group)) +
                " leaves; the run holds at most " + SizeText(allowed) + "\n";
    limit = allowed;
  }
  const Int64 limitBefore = GetMemoryLimit();
  SetMemoryLimit(limit);
  ResetMemoryLimitReached();
  // The group counts the files written into a file system that keeps them in memory (tmpfs) as its memory: they
  // take from the room that it leaves the run, whatever the run's own limit; an earlier file replaced gives back
  // what the group's count shows was freed.
  ChargeFilesInMemory(group.limit > 0 ? byGroup : 0, group.inMemory, [&group] { return CgroupCharged(group); });
  Int64 frameAt = kNoFrame;
  int status = kRunFailed;
  try {
    status = RunWithinLimit(options, modulePath, inputs, out, err, frameAt, standardOutputClosed && &out == &std::cout,
                            limitNote);
  } catch (const std::bad_alloc&) {
    status = kRunFailed;
    // Everything the run held is let go by now, its temporary files too, so the message has room. Into an input
    // (as far as the inputs are known) nothing is said; otherwise a cut limit not yet told comes first.
    if (!StandardErrorMayBeIntoAnInput(inputs, err)) {
      err << limitNote;
      // Which limit was met: the run's own, or the system's (which the run's limit should have kept it from).
      err << "vantorel-host: " << (frameAt != kNoFrame ? "frame " + std::to_string(frameAt) + ": " : std::string())
          << "out of memory: ";
      if (!MemoryRefusedBySystem())
        err << "the run reached its memory limit of " << SizeText(limit) << "\n";
      else if (space > 0)
        err << "the system refused memory under the address-space limit (ulimit -v) of " << KibText(space)
            << " (the run's memory limit of " << SizeText(limit) << " was not reached)\n";
      else
        err << "the system refused memory (the run's memory limit of " << SizeText(limit) << " was not reached)\n";
    }
  }
  ChargeFilesInMemory(0);
  SetMemoryLimit(limitBefore);
  return status;
}

namespace {
// The message for standard output that could not take the JSON, with the system's reason.
std::string StandardOutputFault(int error) {
  return "cannot write the JSON to standard output: " + Reason(error != 0 ? error : EIO);
}

int RunWithinLimit(const RunOptions& options, const std::string& modulePath, InputFiles& inputs, std::ostream& out,
                   std::ostream& err, Int64& frameAt, bool standardOutputClosed, std::string& limitNote) {
  const std::string me = "vantorel-host: ";
  // The run's own limit: later the budget's limit follows what files in memory hold beside it.
  const Int64 runLimit = GetMemoryLimit();
  ViewKind view = ViewKind::Perspective;
  if (!ParseView(options.view, view)) {
    err << limitNote << me << "--view " << EscapeControls(Excerpt(options.view))
        << ": expected front, top, side or perspective\n";
    return kRunBadInput;
  }

  // Everything the run reads is checked before the module is started and before anything is written.
  SceneDescription scene;
  std::string error;
  if (!ReadSceneFile(options.scene, scene, error)) {
    err << limitNote << me << error << "\n";
    return kRunBadInput;
  }
  // The OBJ files are known now: standard error into one is refused as into the scene, saying nothing.
  ObjInputs(scene.objects, inputs);
  if (StandardErrorIntoAnInput(inputs, err)) return kRunBadInput;
  err << limitNote;
  limitNote.clear();
  if (!inputs.FolderNote().empty()) err << me << inputs.FolderNote() << "\n";
  Int32 first = scene.minFrame, last = scene.maxFrame;
  if (options.hasFrames) {
    first = options.firstFrame;
    last = options.lastFrame;
    const std::string range = std::to_string(first) + ":" + std::to_string(last);
    if (first > last) {
      err << me << PathForMessage(options.scene) << ": --frames " << range << ": the first frame lies after the last\n";
      return kRunBadInput;
    }
    if (first < scene.minFrame || last > scene.maxFrame) {
      err << me << PathForMessage(options.scene) << ": document: --frames " << range
          << " lies outside the document's frames " << scene.minFrame << " to " << scene.maxFrame << "\n";
      return kRunBadInput;
    }
  }
  const bool jsonToStandardOutput = options.json == "-";
  StemNamer stems = GeneratorStems(scene);
  // The destinations' folders are held from here to the end, and every name to be written is checked now.
  Destinations destinations;
  const OutNames outNames(stems.Stems(), first, last, ViewName(view));
  if (const std::string fault = destinations.Find(options, inputs, outNames); !fault.empty()) {
    err << me << fault << "\n";
    return kRunBadInput;
  }
  if (jsonToStandardOutput && standardOutputClosed) {
    err << me << StandardOutputFault(EBADF) << "\n";
    return kRunFailed;
  }

  // Start the module as the host does.
  const Int32 hostVersion = options.hostVersion != 0 ? options.hostVersion : DefaultHostVersion(modulePath);
  const size_t consoleBefore = GetConsoleLines().size();
  const bool registryWasEmpty = GetRegisteredObjectPlugins().empty();
  // The files that the SDK opens for the module from here on are noted, to be kept apart from the destinations.
  ClearFilesRead();
  LoadedModule module;
  if (!module.Open(modulePath, error)) {
    err << me << error << "\n";
    return kRunBadInput;
  }
  // Said once standard error is known to go into no file that the module read as it started.
  const std::string loaded =
      me + "module " + PathForMessage(module.Path()) + " on host version " + std::to_string(hostVersion) + "\n";
  ModuleSession session{module, registryWasEmpty};
  if (module.InitSys(hostVersion) == C4DPL_ERROR_VERSION) {
    err << loaded << me << "module " << PathForMessage(modulePath) << " refuses host version " << hostVersion << "\n";
    return kRunModuleRefused;
  }
  const bool started = module.Start() == 1;
  AddFilesRead(inputs);
  if (StandardErrorIntoAnInput(inputs, err)) return kRunBadInput;
  err << loaded;
  if (module.Message(C4DPL_INIT_SYS_MESSAGE) != 1) err << me << "the module could not load its resource folder\n";
  std::vector<std::string> console;
  auto takeConsole = [&]() {
    for (size_t i = consoleBefore + console.size(); i < GetConsoleLines().size(); ++i) {
      console.push_back(GetConsoleLines()[i].text.GetStd());
      err << "console: " << EscapeControls(Excerpt(console.back(), 16 * kMessageExcerpt)) << "\n";
    }
  };
  takeConsole();
  if (SceneHasGenerator(scene) && !FindObjectPlugin(kGeneratorPluginId)) {
    // A module that could not register for want of memory: the run is out of memory, not refused.
    if (MemoryLimitReached()) throw std::bad_alloc();
    err << me << "module " << PathForMessage(modulePath) << (started ? " registered no generator" : " failed to start")
        << " on host version " << hostVersion << "\n";
    return kRunModuleRefused;
  }
  // The generator settings against the generator itself: ids it does not hold are bad input, choice values it
  // does not offer are named.
  std::vector<std::string> notes;
  if (!CheckSceneParams(scene, notes, error)) {
    err << me << error << "\n";
    return kRunBadInput;
  }
  for (const std::string& note : notes) err << me << note << "\n";

  // The destinations are made and opened before the first frame; one that cannot be written is a bad option. Once
  // more before: none may be a file that the module has read by now.
  AddFilesRead(inputs);
  if (const std::string fault = destinations.FindAgain(inputs); !fault.empty()) {
    err << me << fault << "\n";
    return kRunBadInput;
  }
  if (const int status = destinations.Open(error); status != kRunOk) {
    err << me << error << "\n";
    return status;
  }
  std::ostream* jsonOut = jsonToStandardOutput ? &out : destinations.Json();
  std::optional<JsonDocumentWriter> json;
  if (jsonOut) json.emplace(*jsonOut);
  // Standard output is pushed out after every frame and checked, so a full disk or a closed pipe ends the run. A
  // write that failed while the frame was printed keeps its reason: errno is cleared before the frame, and again
  // before the flush only while the stream holds.
  auto standardOutputFailed = [&]() {
    if (jsonOut != &out) return false;
    if (out) {
      errno = 0;
      out.flush();
    }
    if (out) return false;
    err << me << StandardOutputFault(errno) << "\n";
    return true;
  };

  // Each frame is written as soon as it is evaluated, and nothing of it is kept.
  {
    DocumentPtr doc = BuildDocument(scene, error);
    if (!doc) {
      err << me << error << "\n";
      return kRunFailed;
    }
    struct DrawingCaches {
      ~DrawingCaches() { ReleaseDrawingCaches(); }
    } drawingCaches;
    // The pictures' fonts are set up before the first frame, so that what the font library says is said once.
    if (!options.outDir.empty()) {
      std::string note;
      if (!SetUpPictureFonts(note, error)) {
        err << me << error << "\n";
        return kRunFailed;
      }
      if (!note.empty()) err << me << note << "\n";
    }
    SceneEvaluator evaluator(doc.get());
    bool limitReported = false;
    for (Int64 at = first; at <= last; ++at) {  // 64 bits: the last frame may be the largest Int32
      const Int32 f = static_cast<Int32>(at);
      frameAt = at;
      const FrameResult frame = evaluator.Evaluate(f);
      for (const GeneratorFrame& g : frame.generators)
        err << "frame " << f << ": " << QuoteForMessage(g.name) << ": " << Describe(g.output) << "\n";
      takeConsole();
      if (!limitReported && MemoryLimitReached()) {
        err << me << "frame " << f << ": the memory limit of " << SizeText(runLimit)
            << " was reached; allocations past it failed, so outputs may be cut short\n";
        limitReported = true;
      }
      if (json) {
        errno = 0;
        json->Frame(frame);
        if (standardOutputFailed()) return kRunFailed;
        if (destinations.JsonFailed(error)) {
          err << me << error << "\n";
          return kRunFailed;
        }
      }
      if (options.outDir.empty()) continue;
      const Folder& outFolder = destinations.Out();
      // Names the file written, or says why it could not be.
      auto written = [&](bool ok, const std::string& name, const char* what) {
        if (!ok) {
          err << me << error << "\n";
          return false;
        }
        err << what << PathForMessage(outFolder.PathOf(name)) << "\n";
        return true;
      };
      // An OBJ file is written as it is formatted; a picture is made whole first.
      for (const GeneratorFrame& g : frame.generators) {
        const std::string name = ObjFileName(stems.Stem(g.name), f);
        if (!written(WriteStreamedFile(outFolder, name, [&](std::ostream& o) { WriteObj(g, f, o); }, error), name,
                     "splines: "))
          return kRunFailed;
      }
      Picture picture;
      if (!DrawFrame(frame, view, picture, error)) {
        err << me << error << "\n";
        return kRunFailed;
      }
      const std::string png = PictureFileName(f, ViewName(view), ".png");
      const std::string svg = PictureFileName(f, ViewName(view), ".svg");
      if (!written(WriteWholeFile(outFolder, png, picture.png, error), png, "picture: ") ||
          !written(WriteWholeFile(outFolder, svg, picture.svg, error), svg, "picture: "))
        return kRunFailed;
    }
    frameAt = kNoFrame;
    // The document and its generators go before the module that holds their code.
  }
  takeConsole();
  errno = 0;
  if (json) json->Finish(console);
  if (standardOutputFailed()) return kRunFailed;
  if (!destinations.Commit(error)) {
    err << me << error << "\n";
    return kRunFailed;
  }
  if (!options.json.empty() && !jsonToStandardOutput) err << "json: " << PathForMessage(options.json) << "\n";
  return kRunOk;
}
}  // namespace
