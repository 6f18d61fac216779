// Pictures of the viewport that `vantorel-host run` writes (PNG and SVG).
#pragma once

#include <fontconfig/fontconfig.h>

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
// from the paper is drawn with a dark casing. False when the drawing library fails or the fonts cannot be set up
// (SetUpPictureFonts); std::bad_alloc when memory runs out, with nothing of the drawing library left held.
bool DrawFrame(const FrameResult& frame, ViewKind view, Picture& picture, std::string& error);

// The font library's calls that the set-up of the pictures' fonts makes, each of which can fail (for want of
// memory; adding a font file, also for a file that the library cannot read): kFontLibrary, or a test's stand-ins.
struct FontLibraryCalls {
  FcConfig* (*loadSystemConfig)();
  FcConfig* (*createConfig)();
  FcBool (*addFontFile)(FcConfig*, const FcChar8*);
  FcBool (*setCurrent)(FcConfig*);
};
extern const FontLibraryCalls kFontLibrary;

// Sets up the fonts of the pictures' text, once (again after ReleaseDrawingCaches), without the font library's
// cache files: DejaVuSans.ttf from the font folders that the system's font configuration names, or, where it is
// missing or the library cannot use it, every other font file there (none: the drawing library's own font). note:
// a line for the user when the library cannot use that file, else empty. False, with error, when the font library
// could not be set up: it could not get memory, which the run's memory limit does not count. DrawFrame and
// PlaceLegend set the fonts up themselves when they are not yet (PlaceLegend throws std::runtime_error when they
// cannot be).
bool SetUpPictureFonts(std::string& note, std::string& error, const FontLibraryCalls& calls = kFontLibrary);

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
