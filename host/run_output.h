// What `vantorel-host run` writes as data: the JSON document of the evaluated frames and OBJ files of the
// output splines.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "scene_eval.h"

// The JSON document of a run, {"frames": [{"frame": F, "generators": [{"name", "matrix", "output"}]}], "console":
// [...]}, numbers at full double precision, written frame by frame as the frames are evaluated: nothing of a
// written frame is kept. The console lines come last, so that the lines printed while the frames are evaluated
// can join them.
class JsonDocumentWriter {
 public:
  explicit JsonDocumentWriter(std::ostream& out) : out_(out) {}
  void Frame(const FrameResult& frame);
  // Closes the frame list and writes the console lines; the document is then complete.
  void Finish(const std::vector<std::string>& console);

 private:
  std::ostream& out_;
  size_t frames_ = 0;
};

// The whole document at once, as the writer writes it; std::bad_alloc when it cannot be made whole.
std::string FramesToJson(const std::vector<std::string>& console, const std::vector<FrameResult>& frames);

// The output splines of one generator at one frame as OBJ polylines, in world space, written into out as they are
// formatted: nothing in proportion to the points is held. The caller checks the stream afterwards.
void WriteObj(const GeneratorFrame& generator, Int32 frame, std::ostream& out);
// The same as text; std::bad_alloc when it cannot be made whole.
std::string GeneratorToObj(const GeneratorFrame& generator, Int32 frame);

// One segment of an output spline as a world-space polyline, with the colour it is shown in.
struct Polyline {
  std::vector<Vector> points;
  Vector color;
};
// Every spline of an output and its children, each segment a polyline (closed ones repeat their first point).
void OutputPolylines(const OutputShape& s, std::vector<Polyline>& out);
// The points of an output and its children.
Int32 CountOutputPoints(const OutputShape& s);
