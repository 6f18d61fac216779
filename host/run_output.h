// What `vantorel-host run` writes as data: the JSON document of the evaluated frames and OBJ files of the
// output splines.
#pragma once

#include <string>
#include <vector>

#include "scene_eval.h"

// {"console": [...], "frames": [{"frame": F, "generators": [{"name", "matrix", "output"}]}]}, numbers at full
// double precision.
std::string FramesToJson(const std::vector<std::string>& console, const std::vector<FrameResult>& frames);

// The output splines of one generator at one frame as OBJ polylines, in world space.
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
