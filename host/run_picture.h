// Pictures of the viewport that `vantorel-host run` writes (PNG and SVG).
#pragma once

#include <string>
#include <vector>

#include "scene_eval.h"

enum class ViewKind { Front, Top, Side, Perspective };
// "front", "top", "side" or "perspective"; false for another name.
bool ParseView(const std::string& name, ViewKind& view);
const char* ViewName(ViewKind view);

struct Picture {
  std::string png;  // file contents
  std::string svg;
};
// The viewport at one frame: scene polygons as a light wireframe, scene splines, every generator's output in
// its colour and the guides its Draw made, with a legend. False when the drawing library fails.
bool DrawFrame(const FrameResult& frame, ViewKind view, Picture& picture, std::string& error);

// The rows of the picture's legend below its title, in order.
std::vector<std::string> LegendText(const FrameResult& frame);

// Lets go of what the drawing library keeps between pictures; drawing again afterwards is allowed.
void ReleaseDrawingCaches();

// The colour a generator's output spline is drawn in when it carries none of its own.
Vector DefaultSplineColor();
