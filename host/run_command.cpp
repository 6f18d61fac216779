#include "run_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "c4d.h"
#include "file_kind.h"
#include "message_text.h"
#include "module_loader.h"
#include "output_files.h"
#include "output_names.h"
#include "run_output.h"
#include "run_picture.h"
#include "scene_build.h"
#include "scene_eval.h"
#include "scene_format.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kDefaultModule = "QPX Vantorel R23.xdl64";

bool ParseInt32(const std::string& text, Int32& value) {
  try {
    size_t used = 0;
    const long long v = std::stoll(text, &used);
    if (used != text.size() || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<Int32>(v);
    return true;
  } catch (...) {
    return false;
  }
}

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

// An absolute path without "." and ".." parts or a trailing separator, through the links of what exists.
fs::path NormalPath(const fs::path& p) {
  std::error_code ec;
  fs::path n = fs::weakly_canonical(fs::absolute(p, ec), ec).lexically_normal();
  return n.filename().empty() ? n.parent_path() : n;
}

// Where a run writes, made and opened before the first frame. The JSON file is written under a temporary name
// until Commit; a run that does not commit takes that file away again, and the folders that it made as long as
// nothing was written into them.
class Destinations {
 public:
  // False, saying why, when a destination cannot be made or opened.
  bool Open(const RunOptions& options, std::string& error) {
    if (!options.outDir.empty()) {
      const std::string shown = "--out " + PathForMessage(options.outDir) + ": ";
      if (!folders_.Make(options.outDir, error)) {
        error = shown + error;
        return false;
      }
      if (access(options.outDir.c_str(), W_OK | X_OK) != 0) {
        error = shown + "cannot write into the directory: " + Reason(errno);
        return false;
      }
    }
    if (!options.json.empty() && options.json != "-") {
      if (!json_.Create(options.json, error)) {
        error = "--json " + PathForMessage(options.json) + ": " + error;
        return false;
      }
      buf_ = std::make_unique<OutputFileBuf>(json_);
      stream_ = std::make_unique<std::ostream>(buf_.get());
    }
    return true;
  }

  // The JSON file while it is being written, or null when the run writes none.
  std::ostream* Json() { return stream_.get(); }
  // Whether writing the JSON file failed, and why.
  bool JsonFailed(std::string& error) const {
    if (!stream_ || *stream_) return false;
    error = buf_->Error().empty() ? "cannot write " + PathForMessage(json_.Path()) : buf_->Error();
    return true;
  }

  // Puts the complete JSON file under its name; the folders made stay.
  bool Commit(std::string& error) {
    if (stream_) {
      stream_->flush();
      if (JsonFailed(error) || !json_.Commit(error)) return false;
    }
    folders_.Keep();
    return true;
  }

 private:
  // Declared in this order so that the JSON's temporary file goes before the folders that may hold it.
  MadeFolders folders_;
  OutputFile json_;
  std::unique_ptr<OutputFileBuf> buf_;
  std::unique_ptr<std::ostream> stream_;
};

// What a destination is when it is a device, a FIFO or a socket, or a link to one: rename would put the run's
// file in place of a device node, or of the link that leads to one (/dev/stdout). Null for anything else.
const char* SpecialKind(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return nullptr;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
    return FileKindName(st.st_mode);
  return nullptr;
}

// Which of the program's standard streams the file at path is (/dev/stdout, /dev/fd/2 sent into a file): renaming
// onto it would replace the link that leads there, not write into the stream. Null for none.
const char* StandardStream(const std::string& path) {
  struct stat target {}, stream {};
  if (stat(path.c_str(), &target) != 0) return nullptr;
  const char* const names[] = {"standard input", "standard output", "standard error"};
  for (int fd = 0; fd <= 2; ++fd)
    if (fstat(fd, &stream) == 0 && stream.st_dev == target.st_dev && stream.st_ino == target.st_ino) return names[fd];
  return nullptr;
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

constexpr const char* kOnlyReads = ", which the run only reads";

// A --out that is no folder, or a link that leads nowhere (the user's: the run neither makes a folder through it
// nor takes it away). Empty when sound; else the message, as for the others below.
std::string OutFolderFault(const std::string& outDir) {
  std::error_code ec;
  if (outDir.empty()) return "";
  if (fs::exists(outDir, ec) && !fs::is_directory(outDir, ec))
    return "--out " + PathForMessage(outDir) + ": exists and is not a directory";
  if (!fs::exists(outDir, ec) && fs::is_symlink(outDir, ec))
    return "--out " + PathForMessage(outDir) + ": is a link that leads nowhere";
  return "";
}

// A JSON file onto the --out folder or a file that the run writes into it, into a folder that is missing, onto
// something that is no regular file, onto the program's own standard streams, or onto an input.
std::string JsonFault(const RunOptions& options, const InputFiles& inputs, const OutNames& outNames) {
  if (options.json.empty() || options.json == "-") return "";
  std::error_code ec;
  const std::string json = "--json " + PathForMessage(options.json) + ": ";
  const fs::path parent = fs::absolute(options.json, ec).parent_path();
  // The JSON may go into the output directory, which the run makes, but not onto the directory itself or onto
  // a file that the run writes there.
  const fs::path outDir = options.outDir.empty() ? fs::path() : NormalPath(options.outDir);
  const bool intoOut = !outDir.empty() && NormalPath(parent) == outDir;
  if (!outDir.empty() && NormalPath(options.json) == outDir) return json + "is the --out directory";
  if (intoOut && outNames.Contains(fs::path(options.json).filename().string()))
    return json + "is a file that the run writes into the --out directory";
  if (!intoOut && !fs::is_directory(parent, ec))
    return json + "the directory " + PathForMessage(parent.string()) + " does not exist";
  if (fs::is_directory(options.json, ec)) return json + "is a directory";
  if (const char* kind = SpecialKind(options.json)) return json + "is " + kind + ", not a regular file";
  if (const char* stream = StandardStream(options.json))
    return json + "is the program's " + stream + " (standard output is --json -)";
  if (const std::string what = inputs.Find(options.json); !what.empty()) return json + "is " + what + kOnlyReads;
  return "";
}

// A file of a name that the run writes into --out that is already there as a device, a FIFO or a socket, or as
// one of the run's inputs (or a link to one).
std::string OutFilesFault(const std::string& outDir, const InputFiles& inputs, const OutNames& outNames) {
  std::error_code ec;
  if (outDir.empty() || !fs::is_directory(outDir, ec)) return "";
  for (fs::directory_iterator it(outDir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!outNames.Contains(it->path().filename().string())) continue;
    const std::string file = it->path().string();
    const std::string shown =
        "--out " + PathForMessage(outDir) + ": " + PathForMessage(file) + ", a file that the run writes, is ";
    if (const char* kind = SpecialKind(file)) return shown + kind;
    if (const std::string what = inputs.Find(file); !what.empty()) return shown + what + kOnlyReads;
  }
  return "";
}

// Refuses destinations that are inputs of the run (by device and inode, so other names of a file and links to it
// are caught too), that the run writes twice, or that are no place for a file. Empty when the destinations are
// sound; else the message.
std::string DestinationFault(const RunOptions& options, const InputFiles& inputs, const OutNames& outNames,
                             bool jsonToStandardOutput) {
  std::string fault = OutFolderFault(options.outDir);
  if (fault.empty()) fault = JsonFault(options, inputs, outNames);
  if (fault.empty() && jsonToStandardOutput)
    if (const std::string what = inputs.FindOpen(STDOUT_FILENO); !what.empty())
      fault = "--json -: standard output goes into " + what + kOnlyReads;
  if (fault.empty()) fault = OutFilesFault(options.outDir, inputs, outNames);
  return fault;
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

std::string SizeText(Int64 bytes) {
  if (bytes % (Int64(1) << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes % (Int64(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

constexpr Int64 kNoFrame = INT64_MIN;

int RunWithinLimit(const RunOptions& options, std::ostream& out, std::ostream& err, Int64& frameAt,
                   bool standardOutputClosed);
}  // namespace

bool ParseFrameRange(const std::string& text, Int32& first, Int32& last) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    if (!ParseInt32(text, first)) return false;
    last = first;
    return true;
  }
  return ParseInt32(text.substr(0, colon), first) && ParseInt32(text.substr(colon + 1), last);
}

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
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<Int64>(pages) * pageSize / 2 : Int64(4) << 30;
}

int RunScene(const RunOptions& options, std::ostream& out, std::ostream& err) {
  // Before any file is opened: a closed standard stream gets a stand-in, so no output file can take its number.
  const bool standardOutputClosed = PlugClosedStandardStreams();
  RunSignals signals;
  // Every allocation of the run, the module's and Embree's too, counts against one limit.
  const Int64 limitBefore = GetMemoryLimit();
  const Int64 limit = options.memoryLimit > 0 ? options.memoryLimit : DefaultMemoryLimit();
  SetMemoryLimit(limit);
  ResetMemoryLimitReached();
  Int64 frameAt = kNoFrame;
  int status = kRunFailed;
  try {
    status = RunWithinLimit(options, out, err, frameAt, standardOutputClosed && &out == &std::cout);
  } catch (const std::bad_alloc&) {
    // Everything the run held is let go by now, its temporary files too, so the message has room.
    err << "vantorel-host: " << (frameAt != kNoFrame ? "frame " + std::to_string(frameAt) + ": " : std::string())
        << "out of memory: the run reached its memory limit of " << SizeText(limit) << "\n";
    status = kRunFailed;
  }
  SetMemoryLimit(limitBefore);
  return status;
}

namespace {
// The message for standard output that could not take the JSON, with the system's reason.
std::string StandardOutputFault(int error) {
  return "cannot write the JSON to standard output: " + Reason(error != 0 ? error : EIO);
}

int RunWithinLimit(const RunOptions& options, std::ostream& out, std::ostream& err, Int64& frameAt,
                   bool standardOutputClosed) {
  const std::string me = "vantorel-host: ";
  ViewKind view = ViewKind::Perspective;
  if (!ParseView(options.view, view)) {
    err << me << "--view " << EscapeControls(Excerpt(options.view)) << ": expected front, top, side or perspective\n";
    return kRunBadInput;
  }

  // Everything the run reads is checked before the module is started and before anything is written.
  SceneDescription scene;
  std::string error;
  if (!ReadSceneFile(options.scene, scene, error)) {
    err << me << error << "\n";
    return kRunBadInput;
  }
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
  const std::string modulePath = options.module.empty() ? DefaultModulePath() : options.module;
  const bool jsonToStandardOutput = options.json == "-";
  StemNamer stems = GeneratorStems(scene);
  {
    InputFiles inputs;
    inputs.Add(options.scene, "the scene file");
    ObjInputs(scene.objects, inputs);
    inputs.Add(modulePath, "the module file");
    const OutNames outNames(stems.Stems(), first, last, ViewName(view));
    if (const std::string fault = DestinationFault(options, inputs, outNames, jsonToStandardOutput); !fault.empty()) {
      err << me << fault << "\n";
      return kRunBadInput;
    }
  }
  if (jsonToStandardOutput && standardOutputClosed) {
    err << me << StandardOutputFault(EBADF) << "\n";
    return kRunFailed;
  }

  // Start the module as the host does.
  const Int32 hostVersion = options.hostVersion != 0 ? options.hostVersion : DefaultHostVersion(modulePath);
  const size_t consoleBefore = GetConsoleLines().size();
  const bool registryWasEmpty = GetRegisteredObjectPlugins().empty();
  LoadedModule module;
  if (!module.Open(modulePath, error)) {
    err << me << error << "\n";
    return kRunBadInput;
  }
  err << me << "module " << PathForMessage(module.Path()) << " on host version " << hostVersion << "\n";
  ModuleSession session{module, registryWasEmpty};
  if (module.InitSys(hostVersion) == C4DPL_ERROR_VERSION) {
    err << me << "module " << PathForMessage(modulePath) << " refuses host version " << hostVersion << "\n";
    return kRunModuleRefused;
  }
  const bool started = module.Start() == 1;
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

  // The destinations are made and opened before the first frame; one that cannot be written is a bad option.
  Destinations destinations;
  if (!destinations.Open(options, error)) {
    err << me << error << "\n";
    return kRunBadInput;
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
        err << me << "frame " << f << ": the memory limit of " << SizeText(GetMemoryLimit())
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
      const fs::path dir(options.outDir);
      auto write = [&](const std::string& name, const std::function<void(std::ostream&)>& fill, const char* what) {
        const std::string path = (dir / name).string();
        if (!WriteStreamedFile(path, fill, error)) {
          err << me << error << "\n";
          return false;
        }
        err << what << PathForMessage(path) << "\n";
        return true;
      };
      for (const GeneratorFrame& g : frame.generators)
        if (!write(ObjFileName(stems.Stem(g.name), f), [&](std::ostream& o) { WriteObj(g, f, o); }, "splines: "))
          return kRunFailed;
      Picture picture;
      if (!DrawFrame(frame, view, picture, error)) {
        err << me << error << "\n";
        return kRunFailed;
      }
      auto bytes = [](const std::string& contents) {
        return [&contents](std::ostream& o) { o.write(contents.data(), std::streamsize(contents.size())); };
      };
      if (!write(PictureFileName(f, ViewName(view), ".png"), bytes(picture.png), "picture: ") ||
          !write(PictureFileName(f, ViewName(view), ".svg"), bytes(picture.svg), "picture: "))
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
