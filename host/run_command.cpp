#include "run_command.h"

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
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
    // The JSON may go into the output directory, which the run makes.
    auto norm = [&ec](const fs::path& p) {
      fs::path n = fs::weakly_canonical(fs::absolute(p, ec), ec).lexically_normal();
      return n.filename().empty() ? n.parent_path() : n;
    };
    const bool intoOut = !options.outDir.empty() && norm(parent) == norm(options.outDir);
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
  auto shutDown = [&]() {
    module.End();
    // The module's allocators leave with the module.
    if (registryWasEmpty) ClearObjectPlugins();
  };
  if (module.InitSys(hostVersion) == C4DPL_ERROR_VERSION) {
    err << me << "module " << modulePath << " refuses host version " << hostVersion << "\n";
    shutDown();
    return kRunModuleRefused;
  }
  const bool started = module.Start() == 1;
  if (module.Message(C4DPL_INIT_SYS_MESSAGE) != 1) err << me << "the module could not load its resource folder\n";
  std::vector<std::string> console;
  for (size_t i = consoleBefore; i < GetConsoleLines().size(); ++i) {
    console.push_back(GetConsoleLines()[i].text.GetStd());
    err << "console: " << console.back() << "\n";
  }
  if (SceneHasGenerator(scene) && !FindObjectPlugin(kGeneratorPluginId)) {
    err << me << "module " << modulePath << (started ? " registered no generator" : " failed to start")
        << " on host version " << hostVersion << "\n";
    shutDown();
    return kRunModuleRefused;
  }

  std::vector<FrameResult> frames;
  {
    DocumentPtr doc = BuildDocument(scene, error);
    if (!doc) {
      err << me << error << "\n";
      shutDown();
      return kRunFailed;
    }
    SceneEvaluator evaluator(doc.get());
    for (Int64 at = first; at <= last; ++at) {  // 64 bits: the last frame may be the largest Int32
      const Int32 f = static_cast<Int32>(at);
      frames.push_back(evaluator.Evaluate(f));
      for (const GeneratorFrame& g : frames.back().generators)
        err << "frame " << f << ": \"" << g.name << "\": " << Describe(g.output) << "\n";
    }
    // Lines that the module printed while it evaluated.
    for (size_t i = consoleBefore + console.size(); i < GetConsoleLines().size(); ++i) {
      console.push_back(GetConsoleLines()[i].text.GetStd());
      err << "console: " << console.back() << "\n";
    }
    // The document and its generators go before the module that holds their code.
  }
  shutDown();

  // Files, made in memory first.
  std::vector<std::pair<fs::path, std::string>> files;
  if (!options.outDir.empty()) {
    const fs::path dir(options.outDir);
    std::map<std::string, std::string> stems;  // generator name -> unique file stem
    std::map<std::string, int> used;
    for (const FrameResult& f : frames) {
      for (const GeneratorFrame& g : f.generators) {
        if (!stems.count(g.name)) {
          std::string stem = FileStem(g.name);
          if (int n = used[stem]++; n > 0) stem += "_" + std::to_string(n + 1);
          stems[g.name] = stem;
        }
        files.emplace_back(dir / (stems[g.name] + "_frame" + FrameTag(f.frame) + ".obj"), GeneratorToObj(g, f.frame));
      }
      Picture picture;
      if (!DrawFrame(f, view, picture, error)) {
        ReleaseDrawingCaches();
        err << me << error << "\n";
        return kRunFailed;
      }
      const std::string stem = "frame" + FrameTag(f.frame) + "_" + ViewName(view);
      files.emplace_back(dir / (stem + ".png"), std::move(picture.png));
      files.emplace_back(dir / (stem + ".svg"), std::move(picture.svg));
    }
    ReleaseDrawingCaches();
    fs::create_directories(dir, ec);
    if (ec) {
      err << me << "--out " << options.outDir << ": cannot create the directory: " << ec.message() << "\n";
      return kRunFailed;
    }
  }
  const std::string json = options.json.empty() ? std::string() : FramesToJson(console, frames);
  if (!options.json.empty() && options.json != "-") files.emplace_back(fs::path(options.json), json);

  for (const auto& [path, contents] : files) {
    if (!WriteFile(path, contents, error)) {
      err << me << error << "\n";
      return kRunFailed;
    }
    const std::string ext = path.extension().string();
    err << (ext == ".png" || ext == ".svg" ? "picture: " : ext == ".obj" ? "splines: " : "json: ") << path.string()
        << "\n";
  }
  if (options.json == "-") out << json;
  return kRunOk;
}
