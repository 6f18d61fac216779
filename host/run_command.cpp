#include "run_command.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <vector>

#include "c4d.h"
#include "module_loader.h"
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

// A file name made of the generator's name: letters, digits, '-' and '_' only.
std::string FileStem(const std::string& name) {
  std::string s;
  for (char c : name) s += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  return s.empty() ? "generator" : s;
}

std::string FrameTag(Int32 frame) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d", static_cast<int>(frame));
  return buf;
}

// Writes through a temporary file beside the target, so that a failed write leaves no half file.
bool WriteFile(const fs::path& path, const std::string& contents, std::string& error) {
  const fs::path temp = path.string() + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) {
      error = "cannot write " + path.string();
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    error = "cannot write " + path.string() + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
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
// File stems of the generators: the generator's name made a file name, numbered when two names give the same.
class StemNamer {
 public:
  const std::string& Stem(const std::string& name) {
    if (auto it = stems_.find(name); it != stems_.end()) return it->second;
    std::string stem = FileStem(name);
    if (int n = used_[stem]++; n > 0) stem += "_" + std::to_string(n + 1);
    return stems_.emplace(name, stem).first->second;
  }

 private:
  std::map<std::string, std::string> stems_;  // generator name -> unique file stem
  std::map<std::string, int> used_;
};

// The names of the generators in the order the host evaluates them: depth first, parents before children.
void GeneratorNames(const std::vector<SceneObject>& objects, std::vector<std::string>& names) {
  for (const SceneObject& o : objects) {
    if (o.type == "vantorel") names.push_back(o.name);
    GeneratorNames(o.children, names);
  }
}

// Whether text is the tag that the run gives one of the frames first to last in file names.
bool IsFrameTag(const std::string& text, Int32 first, Int32 last) {
  Int32 f = 0;
  return ParseInt32(text, f) && f >= first && f <= last && FrameTag(f) == text;
}

// Whether the run writes a file of this name into the --out folder, or writes one through it.
bool WrittenIntoOut(std::string name, const SceneDescription& scene, Int32 first, Int32 last, ViewKind view) {
  const std::string part = ".part";
  if (name.size() > part.size() && name.compare(name.size() - part.size(), part.size(), part) == 0)
    name.resize(name.size() - part.size());
  std::string tag;
  auto between = [&](const std::string& prefix, const std::string& suffix) {
    if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      return false;
    tag = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return true;
  };
  for (const char* ext : {".png", ".svg"})
    if (between("frame", std::string("_") + ViewName(view) + ext) && IsFrameTag(tag, first, last)) return true;
  std::vector<std::string> names;
  GeneratorNames(scene.objects, names);
  StemNamer stems;
  for (const std::string& n : names)
    if (between(stems.Stem(n) + "_frame", ".obj") && IsFrameTag(tag, first, last)) return true;
  return false;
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
  Destinations() = default;
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;
  ~Destinations() { Abandon(); }

  // False, saying why, when a destination cannot be made or opened.
  bool Open(const RunOptions& options, std::string& error) {
    std::error_code ec;
    if (!options.outDir.empty()) {
      for (fs::path p = NormalPath(options.outDir); !fs::exists(p, ec) && p != p.parent_path(); p = p.parent_path())
        made_.push_back(p);
      fs::create_directories(options.outDir, ec);
      if (ec) {
        error = "--out " + options.outDir + ": cannot create the directory: " + ec.message();
        return false;
      }
      if (access(options.outDir.c_str(), W_OK | X_OK) != 0) {
        error = "--out " + options.outDir + ": cannot write into the directory: " + std::strerror(errno);
        return false;
      }
    }
    if (!options.json.empty() && options.json != "-") {
      path_ = options.json;
      temp_ = options.json + ".part";
      errno = 0;
      json_.open(temp_, std::ios::binary | std::ios::trunc);
      if (!json_) {
        error = "--json " + options.json + ": cannot write " + temp_.string() +
                (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
      }
      opened_ = true;
    }
    return true;
  }

  // The JSON file while it is being written, or null when the run writes none.
  std::ostream* Json() { return opened_ ? &json_ : nullptr; }
  bool JsonFailed() const { return opened_ && !json_; }
  const fs::path& JsonPath() const { return path_; }

  // Puts the complete JSON file under its name.
  bool Commit(std::string& error) {
    if (opened_) {
      json_.close();
      std::error_code ec;
      if (!json_) {
        error = "cannot write " + path_.string();
        return false;
      }
      fs::rename(temp_, path_, ec);
      if (ec) {
        error = "cannot write " + path_.string() + ": " + ec.message();
        return false;
      }
      opened_ = false;
    }
    made_.clear();
    return true;
  }

 private:
  void Abandon() {
    std::error_code ec;
    if (opened_) {
      json_.close();
      fs::remove(temp_, ec);
      opened_ = false;
    }
    for (const fs::path& dir : made_) fs::remove(dir, ec);  // deepest first; one that holds files stays
    made_.clear();
  }

  std::vector<fs::path> made_;  // folders that the run made, deepest first
  fs::path path_, temp_;
  std::ofstream json_;
  bool opened_ = false;
};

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

int RunWithinLimit(const RunOptions& options, std::ostream& out, std::ostream& err, Int64& frameAt);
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
  // Every allocation of the run, the module's and Embree's too, counts against one limit.
  const Int64 limitBefore = GetMemoryLimit();
  const Int64 limit = options.memoryLimit > 0 ? options.memoryLimit : DefaultMemoryLimit();
  SetMemoryLimit(limit);
  ResetMemoryLimitReached();
  Int64 frameAt = kNoFrame;
  int status = kRunFailed;
  try {
    status = RunWithinLimit(options, out, err, frameAt);
  } catch (const std::bad_alloc&) {
    // Everything the run held is let go by now, so the message has room.
    err << "vantorel-host: " << (frameAt != kNoFrame ? "frame " + std::to_string(frameAt) + ": " : std::string())
        << "out of memory: the run reached its memory limit of " << SizeText(limit) << "\n";
    status = kRunFailed;
  }
  SetMemoryLimit(limitBefore);
  return status;
}

namespace {
int RunWithinLimit(const RunOptions& options, std::ostream& out, std::ostream& err, Int64& frameAt) {
  const std::string me = "vantorel-host: ";
  ViewKind view = ViewKind::Perspective;
  if (!ParseView(options.view, view)) {
    err << me << "--view " << options.view << ": expected front, top, side or perspective\n";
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
      err << me << options.scene << ": --frames " << range << ": the first frame lies after the last\n";
      return kRunBadInput;
    }
    if (first < scene.minFrame || last > scene.maxFrame) {
      err << me << options.scene << ": document: --frames " << range << " lies outside the document's frames "
          << scene.minFrame << " to " << scene.maxFrame << "\n";
      return kRunBadInput;
    }
  }
  std::error_code ec;
  if (!options.outDir.empty() && fs::exists(options.outDir, ec) && !fs::is_directory(options.outDir, ec)) {
    err << me << "--out " << options.outDir << ": exists and is not a directory\n";
    return kRunBadInput;
  }
  if (!options.json.empty() && options.json != "-") {
    const fs::path parent = fs::absolute(options.json, ec).parent_path();
    // The JSON may go into the output directory, which the run makes, but not onto the directory itself or onto
    // a file that the run writes there.
    const bool intoOut = !options.outDir.empty() && NormalPath(parent) == NormalPath(options.outDir);
    if (!options.outDir.empty() && NormalPath(options.json) == NormalPath(options.outDir)) {
      err << me << "--json " << options.json << ": is the --out directory\n";
      return kRunBadInput;
    }
    if (intoOut && WrittenIntoOut(fs::path(options.json).filename().string(), scene, first, last, view)) {
      err << me << "--json " << options.json << ": is a file that the run writes into the --out directory\n";
      return kRunBadInput;
    }
    if (!intoOut && !fs::is_directory(parent, ec)) {
      err << me << "--json " << options.json << ": the directory " << parent.string() << " does not exist\n";
      return kRunBadInput;
    }
    if (fs::is_directory(options.json, ec)) {
      err << me << "--json " << options.json << ": is a directory\n";
      return kRunBadInput;
    }
    // The scene file is only read.
    if (fs::exists(options.json, ec) && fs::equivalent(options.json, options.scene, ec)) {
      err << me << "--json " << options.json << ": is the scene file, which the run only reads\n";
      return kRunBadInput;
    }
  }

  // Start the module as the host does.
  const std::string modulePath = options.module.empty() ? DefaultModulePath() : options.module;
  const Int32 hostVersion = options.hostVersion != 0 ? options.hostVersion : DefaultHostVersion(modulePath);
  const size_t consoleBefore = GetConsoleLines().size();
  const bool registryWasEmpty = GetRegisteredObjectPlugins().empty();
  LoadedModule module;
  if (!module.Open(modulePath, error)) {
    err << me << error << "\n";
    return kRunBadInput;
  }
  err << me << "module " << module.Path() << " on host version " << hostVersion << "\n";
  ModuleSession session{module, registryWasEmpty};
  if (module.InitSys(hostVersion) == C4DPL_ERROR_VERSION) {
    err << me << "module " << modulePath << " refuses host version " << hostVersion << "\n";
    return kRunModuleRefused;
  }
  const bool started = module.Start() == 1;
  if (module.Message(C4DPL_INIT_SYS_MESSAGE) != 1) err << me << "the module could not load its resource folder\n";
  std::vector<std::string> console;
  auto takeConsole = [&]() {
    for (size_t i = consoleBefore + console.size(); i < GetConsoleLines().size(); ++i) {
      console.push_back(GetConsoleLines()[i].text.GetStd());
      err << "console: " << console.back() << "\n";
    }
  };
  takeConsole();
  if (SceneHasGenerator(scene) && !FindObjectPlugin(kGeneratorPluginId)) {
    // A module that could not register for want of memory: the run is out of memory, not refused.
    if (MemoryLimitReached()) throw std::bad_alloc();
    err << me << "module " << modulePath << (started ? " registered no generator" : " failed to start")
        << " on host version " << hostVersion << "\n";
    return kRunModuleRefused;
  }

  // The destinations are made and opened before the first frame; one that cannot be written is a bad option.
  Destinations destinations;
  if (!destinations.Open(options, error)) {
    err << me << error << "\n";
    return kRunBadInput;
  }
  std::ostream* jsonOut = options.json == "-" ? &out : destinations.Json();
  std::optional<JsonDocumentWriter> json;
  if (jsonOut) json.emplace(*jsonOut);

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
    StemNamer stems;
    bool limitReported = false;
    for (Int64 at = first; at <= last; ++at) {  // 64 bits: the last frame may be the largest Int32
      const Int32 f = static_cast<Int32>(at);
      frameAt = at;
      const FrameResult frame = evaluator.Evaluate(f);
      for (const GeneratorFrame& g : frame.generators)
        err << "frame " << f << ": \"" << g.name << "\": " << Describe(g.output) << "\n";
      takeConsole();
      if (!limitReported && MemoryLimitReached()) {
        err << me << "frame " << f << ": the memory limit of " << SizeText(GetMemoryLimit())
            << " was reached; allocations past it failed, so outputs may be cut short\n";
        limitReported = true;
      }
      if (json) {
        json->Frame(frame);
        if (jsonOut == &out) out.flush();
        if (destinations.JsonFailed()) {
          err << me << "cannot write " << destinations.JsonPath().string() << "\n";
          return kRunFailed;
        }
      }
      if (options.outDir.empty()) continue;
      const fs::path dir(options.outDir);
      auto write = [&](const fs::path& path, const std::string& contents, const char* what) {
        if (!WriteFile(path, contents, error)) {
          err << me << error << "\n";
          return false;
        }
        err << what << path.string() << "\n";
        return true;
      };
      for (const GeneratorFrame& g : frame.generators)
        if (!write(dir / (stems.Stem(g.name) + "_frame" + FrameTag(f) + ".obj"), GeneratorToObj(g, f), "splines: "))
          return kRunFailed;
      Picture picture;
      if (!DrawFrame(frame, view, picture, error)) {
        err << me << error << "\n";
        return kRunFailed;
      }
      const std::string stem = "frame" + FrameTag(f) + "_" + ViewName(view);
      if (!write(dir / (stem + ".png"), picture.png, "picture: ") || !write(dir / (stem + ".svg"), picture.svg, "picture: "))
        return kRunFailed;
    }
    frameAt = kNoFrame;
    // The document and its generators go before the module that holds their code.
  }
  takeConsole();
  if (json) json->Finish(console);
  if (jsonOut == &out) out.flush();
  if (!destinations.Commit(error)) {
    err << me << error << "\n";
    return kRunFailed;
  }
  if (!options.json.empty() && options.json != "-") err << "json: " << options.json << "\n";
  return kRunOk;
}
}  // namespace
