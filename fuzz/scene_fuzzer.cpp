// libFuzzer target: reads a scene from the input bytes, builds it and evaluates its first frame with the
// release-23 module, started once as `vantorel-host run` starts it. Bad scenes must end in a clear message from
// the reader; everything that passes the reader must build and evaluate without a fault, a leak or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "c4d.h"
#include "module_loader.h"
#include "scene_build.h"
#include "scene_eval.h"
#include "scene_format.h"

namespace {
// What allocations through the host may hold at once while one scene is evaluated.
constexpr Int64 kMemoryLimit = Int64(256) << 20;
constexpr Int32 kHostVersion = 23110;

// The scene's name in messages; relative OBJ paths are taken from its directory, which holds only scenes.
const std::string kSceneFile = std::string(VANTOREL_FUZZ_SCENE_DIR) + "/fuzz-input.json";

// Ends the run as a finding: libFuzzer keeps the input that led here.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "scene_fuzzer: %s\n", what.c_str());
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetMemoryLimit(kMemoryLimit);
  // The module takes the time of its bounce steps down in its settings; a standing timer keeps the path that an
  // input takes through the code the same from run to run.
  FreezeMilliSeconds(0.0);
  // The module stays loaded for the whole run, as in the host.
  static LoadedModule module;
  std::string error;
  if (!module.Open(VANTOREL_FUZZ_MODULE, error)) Fail(error);
  if (module.InitSys(kHostVersion) != 1) Fail("the module refused host version " + std::to_string(kHostVersion));
  if (module.Start() != 1) Fail("the module failed to start");
  if (module.Message(C4DPL_INIT_SYS_MESSAGE) != 1) Fail("the module could not load its resource folder");
  if (!FindObjectPlugin(kGeneratorPluginId)) Fail("the module registered no generator");
  ClearConsole();
  // At the end the module ends as in the host, so that what it holds is not taken for a leak.
  std::atexit([] {
    module.End();
    ClearObjectPlugins();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SceneDescription scene;
  std::string error;
  if (!ParseSceneText(text, kSceneFile, scene, error)) {
    // A refused scene is named by the file and a place.
    if (error.rfind(kSceneFile + ":", 0) != 0) Fail("a refusal that does not name the scene: " + error);
    return 0;
  }
  {
    DocumentPtr doc = BuildDocument(scene, error);
    if (!doc) Fail("a checked scene did not build: " + error);
    SceneEvaluator evaluator(doc.get());
    evaluator.Evaluate(scene.minFrame);
  }
  // The console keeps every line the module printed; one input's lines are of no use to the next.
  ClearConsole();
  return 0;
}
