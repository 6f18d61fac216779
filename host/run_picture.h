// Pictures of the viewport that `vantorel-host run` writes (PNG and SVG).
#pragma once

#include <string>
#include <vector>

#include "scene_eval.h"

enum class ViewKind { Front, Top, Side, Perspective };
// "front", "top", "side" or "perspective"; false for another name.
bool ParseView(const std::string& name, ViewKind& view);
const char* ViewName(ViewKind view);

// What a picture draws at most, whatever the frame holds, so that its size and the time to draw it stay bounded:
// line pieces of the output paths (a lone point counts as one), start marks (one per path), line pieces of scene
// splines, and guide marks. Beyond these each kind is thinned evenly: every Nth is drawn. (The scene polygons are
// thinned when the scene is collected.)
constexpr Int64 kMaxPathPieces = 50000, kMaxStartMarks = 5000, kMaxSplinePieces = 10000, kMaxGuideMarks = 5000;

struct Picture {
  std::string png;  // file contents
  std::string svg;
};
// The viewport at one frame: scene polygons as a light wireframe, scene splines, every generator's output in
// its colour and the guides its Draw made, with a legend. What it draws is bounded whatever the frame holds: long
// paths, many guides or scene splines are thinned evenly and the legend says how. A colour that hardly stands out
// from the paper is drawn with a dark casing. False when the drawing library fails; std::bad_alloc when memory
// runs out, with nothing of the drawing library left held.
bool DrawFrame(const FrameResult& frame, ViewKind view, Picture& picture, std::string& error);

// The rows of the picture's legend below its title, in order.
std::vector<std::string> LegendText(const FrameResult& frame);

// Where the legend and its text lines go on the picture, in pixels: its box, and the ink of each line of text.
struct TextBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};
struct LegendPlacement {
  TextBox picture;  // the whole picture
  TextBox box;
  std::vector<std::string> lines;  // the title and the rows, wrapped to the box's width
  std::vector<TextBox> ink;        // of each line
};
LegendPlacement PlaceLegend(const FrameResult& frame, ViewKind view);

// Lets go of what the drawing library keeps between pictures; drawing again afterwards is allowed.
void ReleaseDrawingCaches();

// The colour a generator's output spline is drawn in when it carries none of its own.
Vector DefaultSplineColor();
