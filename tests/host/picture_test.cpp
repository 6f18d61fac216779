// Pictures of a frame: what the scene gives them, bounded by what a picture can show, and what they draw.
#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "c4d.h"
#include "c4d_primitives.h"
#include "run_picture.h"
#include "scene_build.h"
#include "scene_eval.h"

namespace {

// A grid of w x h quads in the XZ plane, as a polygon object.
PolygonObject* Grid(Int32 w, Int32 h) {
  BaseObject* plane = BaseObject::Alloc(Oplane);
  plane->GetDataInstance()->SetInt32(PRIM_PLANE_SUBW, w);
  plane->GetDataInstance()->SetInt32(PRIM_PLANE_SUBH, h);
  PolygonObject* mesh = BuildPrimitiveMesh(plane);
  BaseObject::Free(plane);
  return mesh;
}

struct Mesh {
  Int32 w, h;
};

// Polygon objects of the sizes given, one after the other in the document.
DocumentPtr Meshes(const std::vector<Mesh>& meshes) {
  DocumentPtr doc(BaseDocument::Alloc());
  BaseObject* last = nullptr;
  for (const Mesh& m : meshes) {
    PolygonObject* mesh = Grid(m.w, m.h);
    doc->InsertObject(mesh, nullptr, last);
    last = mesh;
  }
  return doc;
}

struct Budget {
  std::vector<Mesh> meshes;
  Int64 maxPolygons;
  Int64 drawn, strideLow, strideHigh;
};

TEST(SceneLinesTest, MeshesShareTheBudgetFromTheSmallestUp) {
  const Budget cases[] = {
      {{{1, 1}, {10, 10}}, 1000, 101, 0, 0},  // within the budget: everything
      {{{1, 1}, {10, 10}}, 10, 10, 12, 12},   // the small mesh whole, then 100 in a share of 9: every 12th
      {{{10, 10}, {10, 10}}, 10, 10, 20, 20}, // even shares
      {{{20, 20}, {5, 10}}, 60, 59, 2, 12},   // 50 in a share of 30: 25; then 400 in 35: every 12th, 34
      {{{2, 3}, {3, 2}}, 1, 1, 6, 6},         // more meshes than polygons allowed: the last one gets the one
      {{{2, 3}, {10, 10}}, 10, 10, 2, 15},    // 6 in a share of 5: every 2nd, 3; then 100 in 7: every 15th
  };
  for (const Budget& c : cases) {
    DocumentPtr doc = Meshes(c.meshes);
    const SceneLines lines = CollectSceneLines(doc.get(), c.maxPolygons);
    Int64 all = 0;
    for (const Mesh& m : c.meshes) all += Int64(m.w) * m.h;
    SCOPED_TRACE("budget " + std::to_string(c.maxPolygons) + ", first mesh " + std::to_string(c.meshes[0].w) + "x" +
                 std::to_string(c.meshes[0].h));
    EXPECT_EQ(lines.scenePolygons, all);
    EXPECT_EQ(static_cast<Int64>(lines.polygons.size()), c.drawn);
    EXPECT_LE(static_cast<Int64>(lines.polygons.size()), c.maxPolygons);
    EXPECT_EQ(lines.strideLow, c.strideLow);
    EXPECT_EQ(lines.strideHigh, c.strideHigh);
  }
}

TEST(SceneLinesTest, AThinnedMeshKeepsEveryNthPolygonInWorldSpace) {
  DocumentPtr doc = Meshes({{10, 10}});
  BaseObject* mesh = doc->GetFirstObject();
  mesh->SetMl(MatrixMove(Vector(0, 50, 0)));
  const SceneLines lines = CollectSceneLines(doc.get(), 10);
  ASSERT_EQ(lines.polygons.size(), 10u);
  const auto* poly = static_cast<PolygonObject*>(mesh);
  for (size_t k = 0; k < lines.polygons.size(); ++k) {
    const CPolygon& p = poly->Polygons()[k * 10];
    const std::vector<Vector> expected = {poly->Points()[p.a] + Vector(0, 50, 0), poly->Points()[p.b] + Vector(0, 50, 0),
                                          poly->Points()[p.c] + Vector(0, 50, 0), poly->Points()[p.d] + Vector(0, 50, 0)};
    const auto outline = lines.polygons[k];
    EXPECT_EQ(std::vector<Vector>(outline.begin(), outline.end()), expected) << "outline " << k;
  }
}

TEST(SceneLinesTest, ADenseMeshIsThinnedToWhatAPictureShowsAndTheLegendSaysHow) {
  DocumentPtr doc(BaseDocument::Alloc());
  BaseObject* floor = BaseObject::Alloc(Oplane);
  floor->GetDataInstance()->SetInt32(PRIM_PLANE_SUBW, 300);
  floor->GetDataInstance()->SetInt32(PRIM_PLANE_SUBH, 300);
  doc->InsertObject(floor, nullptr);
  doc->InsertObject(BaseObject::Alloc(Ocube), nullptr, floor);
  SceneEvaluator eval(doc.get());
  const FrameResult frame = eval.Evaluate(0);
  // 90,000 quads of the plane, every 3rd of them, and the cube's 6 whole.
  EXPECT_LE(static_cast<Int64>(frame.scene.polygons.size()), kMaxScenePolygons);
  EXPECT_EQ(frame.scene.scenePolygons, 90006);
  EXPECT_EQ(frame.scene.polygons.size(), 30006u);
  const std::vector<std::string> legend = LegendText(frame);
  EXPECT_EQ(legend, (std::vector<std::string>{"scene polygons (wireframe)", "thinned: every 3rd polygon drawn",
                                              "(30,006 of 90,006)"}));
}

TEST(SceneLinesTest, FramesOfAnUnchangedSceneShareOneCopyOfIt) {
  DocumentPtr doc(BaseDocument::Alloc());
  BaseObject* floor = BaseObject::Alloc(Oplane);
  floor->GetDataInstance()->SetInt32(PRIM_PLANE_SUBW, 50);
  doc->InsertObject(floor, nullptr);
  SceneEvaluator eval(doc.get());
  const FrameResult f0 = eval.Evaluate(0), f1 = eval.Evaluate(1);
  ASSERT_EQ(f0.scene.polygons.size(), 50u);
  EXPECT_EQ(f1.scene.polygons.Points().data(), f0.scene.polygons.Points().data());
  // A scene that changed gets its own.
  floor->SetParameter(DescID(PRIM_PLANE_SUBW), GeData(Int32(20)));
  const FrameResult f2 = eval.Evaluate(2);
  EXPECT_EQ(f2.scene.polygons.size(), 20u);
  EXPECT_EQ(f0.scene.polygons.size(), 50u);
  EXPECT_NE(f2.scene.polygons.Points().data(), f0.scene.polygons.Points().data());
}

class PictureTest : public ::testing::Test {
 protected:
  // What the drawing library keeps between pictures goes, as after a run.
  void TearDown() override { ReleaseDrawingCaches(); }
};

TEST_F(PictureTest, TheLegendNamesScenePolygonsAndSplines) {
  FrameResult frame;
  const Vector quad[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
  frame.scene.polygons.Add(quad);
  frame.scene.scenePolygons = 1;
  frame.scene.splines.Add(std::span<const Vector>(quad, 2));
  EXPECT_EQ(LegendText(frame), (std::vector<std::string>{"scene polygons (wireframe)", "scene splines"}));
  // Thinning that left out whole meshes (more meshes than the budget allows polygons) says so.
  frame.scene.scenePolygons = 3;
  EXPECT_EQ(LegendText(frame), (std::vector<std::string>{"scene polygons (wireframe)", "thinned: some meshes left out",
                                                         "(1 of 3)", "scene splines"}));
  frame.scene.strideLow = 2;
  frame.scene.strideHigh = 11;
  EXPECT_EQ(LegendText(frame)[1], "thinned: every 2nd to 11th polygon drawn");
}

// A frame whose only generator holds one spline through the points, in blue.
FrameResult PathFrame(const std::vector<Vector>& points) {
  FrameResult frame;
  GeneratorFrame g;
  g.name = "Path";
  g.output.kind = OutputShape::Kind::Spline;
  g.output.points = points;
  g.output.segments = {static_cast<Int32>(points.size())};
  frame.generators.push_back(g);
  return frame;
}

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  bool Inked(int x, int y) const {
    const uint32_t p = argb[static_cast<size_t>(y) * width + x];
    return ((p >> 16) & 0xff) < 200 || ((p >> 8) & 0xff) < 200 || (p & 0xff) < 200;
  }
};

Pixels DecodePng(const std::string& png) {
  struct Reader {
    const std::string* data;
    size_t at = 0;
  } reader{&png};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* out, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->at + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->data->data() + r->at, length, out);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  Pixels pixels;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(image),
                                                       cairo_image_surface_get_height(image));
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(argb);
    pixels.width = cairo_image_surface_get_width(argb);
    pixels.height = cairo_image_surface_get_height(argb);
    const int stride = cairo_image_surface_get_stride(argb);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width; ++x)
        pixels.argb.push_back(*reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + 4 * x));
    cairo_surface_destroy(argb);
  }
  cairo_surface_destroy(image);
  return pixels;
}

// Draws the frame and decodes its PNG picture; a picture that cannot be drawn fails the test and has no pixels.
Pixels DrawnPng(const FrameResult& frame, ViewKind view, Picture* drawn = nullptr) {
  Picture picture;
  std::string error;
  EXPECT_TRUE(DrawFrame(frame, view, picture, error)) << error;
  Pixels pixels = DecodePng(picture.png);
  if (drawn) *drawn = std::move(picture);
  return pixels;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The straight pieces of the SVG's paths stroked at the width (the legend's text is made of paths too).
size_t SvgPieces(const std::string& svg, const std::string& width) {
  size_t n = 0;
  const std::string style = "stroke-width:" + width + ";";
  for (size_t at = svg.find("<path style=\""); at != std::string::npos; at = svg.find("<path style=\"", at + 1)) {
    const size_t end = svg.find("/>", at);
    const std::string element = svg.substr(at, end - at);
    if (element.find(style) != std::string::npos) n += Count(element, " L ");
  }
  return n;
}

TEST_F(PictureTest, EveryPieceOfALongPathIsDrawn) {
  // 130 rows to and fro, joined at their ends: 259 line pieces, more than one stroke of the drawing library takes.
  std::vector<Vector> points;
  for (Int32 row = 0; row < 130; ++row) {
    const Float y = 10.0 * row;
    points.emplace_back(row % 2 ? 1000.0 : 0.0, y, 0.0);
    points.emplace_back(row % 2 ? 0.0 : 1000.0, y, 0.0);
  }
  Picture picture;
  const Pixels px = DrawnPng(PathFrame(points), ViewKind::Front, &picture);
  ASSERT_GT(px.width, 0);
  // Down the column that crosses the most lines, each row is one run of ink.
  int most = 0;
  for (int x = 0; x < px.width; ++x) {
    int runs = 0;
    for (int y = 0; y < px.height; ++y)
      if (px.Inked(x, y) && (y == 0 || !px.Inked(x, y - 1))) ++runs;
    most = std::max(most, runs);
  }
  EXPECT_EQ(most, 130);
  // The SVG draws every piece too, and the legend's swatches of the path and of its start.
  EXPECT_EQ(SvgPieces(picture.svg, "2"), 259u + 2u);
}

TEST_F(PictureTest, PointsCloserThanAPixelAreLeftOutOfTheDrawing) {
  // 50,000 points on a line that the picture shows some 800 pixels long.
  std::vector<Vector> points;
  for (Int32 i = 0; i < 50000; ++i) points.emplace_back(i * 0.02, 0.0, 0.0);
  Picture picture;
  const Pixels px = DrawnPng(PathFrame(points), ViewKind::Front, &picture);
  ASSERT_GT(px.width, 0);
  EXPECT_LT(SvgPieces(picture.svg, "2"), 5000u);
  // The line is still drawn from end to end.
  int longest = 0;
  for (int y = 0; y < px.height; ++y) {
    int run = 0;
    for (int x = 0; x < px.width; ++x) {
      run = px.Inked(x, y) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  EXPECT_GE(longest, 800);
}

// Points in a small box, drawn at random: every piece of a path through them is longer than a pixel.
std::vector<Vector> Scattered(Int32 n, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-100.0, 100.0);
  std::vector<Vector> points;
  for (Int32 i = 0; i < n; ++i) points.emplace_back(u(rng), u(rng), u(rng));
  return points;
}

struct PathBudget {
  const char* what;
  Int32 paths, pointsEach;
  size_t drawn;                       // line pieces of the paths in the SVG
  std::vector<std::string> thinning;  // the legend's rows about it
};

TEST_F(PictureTest, PathsBeyondWhatAPictureDrawsAreThinnedEvenlyAndTheLegendSaysHow) {
  const PathBudget cases[] = {
      {"one path within the budget", 1, 50000, 49999, {}},
      {"one path of 1.5M points", 1, 1500000, 50000,
       {"paths thinned: every 30th segment drawn", "(50,000 of 1,499,999 segments)"}},
      {"many short paths", 100000, 2, 50000,
       {"paths thinned: every 2nd segment drawn", "(50,000 of 100,000 segments)",
        "start marks thinned: every 20th path drawn", "(5,000 of 100,000 paths)"}},
  };
  std::mt19937 rng(3);
  for (const PathBudget& c : cases) {
    SCOPED_TRACE(c.what);
    FrameResult frame;
    GeneratorFrame g;
    g.name = "Paths";
    g.output.kind = OutputShape::Kind::Spline;
    g.output.points = Scattered(c.paths * c.pointsEach, rng);
    g.output.segments.assign(static_cast<size_t>(c.paths), c.pointsEach);
    frame.generators.push_back(std::move(g));
    Picture picture;
    std::string error;
    ASSERT_TRUE(DrawFrame(frame, ViewKind::Perspective, picture, error)) << error;
    // The legend's swatches of the paths and of their start add two pieces.
    EXPECT_EQ(SvgPieces(picture.svg, "2"), c.drawn + 2);
    EXPECT_LT(picture.svg.size(), 2'000'000u);
    std::vector<std::string> rows = LegendText(frame);
    rows.erase(rows.begin(), rows.begin() + 2);  // the generator's row and the start mark's
    EXPECT_EQ(rows, c.thinning);
  }
}

// A path, scene splines and guides far beyond what a picture draws, white guides (which get a casing), and the
// most scene polygons a picture draws: the largest picture there is.
FrameResult CrowdedFrame() {
  std::mt19937 rng(5);
  FrameResult frame;
  GeneratorFrame g;
  g.name = "Crowd";
  g.output.kind = OutputShape::Kind::Spline;
  g.output.points = Scattered(300000, rng);
  g.output.segments = {300000};
  const std::vector<Vector> ends = Scattered(40000, rng);
  for (size_t i = 0; i < ends.size(); i += 2) {
    GuideMark m;
    m.kind = GuideMark::Kind::Line;
    m.a = ends[i], m.b = ends[i + 1], m.color = Vector(1, 1, 1);
    g.guides.push_back(m);
  }
  frame.generators.push_back(std::move(g));
  const std::vector<Vector> corners = Scattered(static_cast<Int32>(kMaxScenePolygons), rng);
  for (const Vector& p : corners) {
    const Vector quad[4] = {p, p + Vector(2, 0, 0), p + Vector(2, 2, 0), p + Vector(0, 2, 0)};
    frame.scene.polygons.Add(quad);
  }
  frame.scene.scenePolygons = kMaxScenePolygons;
  frame.scene.splines.Add(Scattered(50000, rng));
  return frame;
}

TEST_F(PictureTest, TheLargestPictureStaysWithinAFewMegabytes) {
  const FrameResult frame = CrowdedFrame();
  Picture picture;
  std::string error;
  ASSERT_TRUE(DrawFrame(frame, ViewKind::Perspective, picture, error)) << error;
  EXPECT_LT(picture.svg.size(), 5'000'000u);
  EXPECT_LT(picture.png.size(), 2'000'000u);
  // Each kind of line is drawn as far as its budget goes, the legend's swatches besides.
  EXPECT_EQ(SvgPieces(picture.svg, "2"), static_cast<size_t>(kMaxPathPieces) + 2);
  EXPECT_EQ(SvgPieces(picture.svg, "1.5"), static_cast<size_t>(kMaxGuideMarks) + 1);
  EXPECT_EQ(SvgPieces(picture.svg, "3.5"), static_cast<size_t>(kMaxGuideMarks) + 1);  // their casing
  EXPECT_EQ(SvgPieces(picture.svg, "1.2"), static_cast<size_t>(kMaxSplinePieces) + 1);
  const std::vector<std::string> legend = LegendText(frame);
  for (const char* row : {"(10,000 of 49,999 segments)", "(50,000 of 299,999 segments)", "(5,000 of 20,000 marks)"})
    EXPECT_NE(std::find(legend.begin(), legend.end(), row), legend.end()) << row;
}

// Frames whose legend has long rows or many of them.
struct LegendCase {
  const char* what;
  FrameResult frame;
  std::vector<std::string> shown;  // rows the legend's lines must hold, wherever they are broken
};

FrameResult WithGenerators(const std::vector<std::string>& names) {
  FrameResult frame;
  for (const std::string& name : names) {
    GeneratorFrame g;
    g.name = name;
    g.output.kind = OutputShape::Kind::Spline;
    g.output.points = {Vector(0, 0, 0), Vector(1, 1, 1)};
    g.output.segments = {2};
    frame.generators.push_back(g);
  }
  return frame;
}

std::vector<LegendCase> LegendCases() {
  std::vector<LegendCase> cases;
  // 14.5 million polygons thinned to what a picture draws, each mesh by its own stride.
  FrameResult dense;
  const Vector quad[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
  for (Int32 i = 0; i < 40; ++i) dense.scene.polygons.Add(quad);
  dense.scene.scenePolygons = 14'500'000;
  dense.scene.strideLow = 362, dense.scene.strideHigh = 2000;
  dense.frame = 2147483647;
  cases.push_back({"14.5M polygons", dense, {"thinned: every 362nd to 2,000th polygon drawn", "(40 of 14,500,000)"}});
  cases.push_back({"a long name without spaces", WithGenerators({std::string(300, 'W')}),
                   {"\"" + std::string(60, 'W') + "...\": 1 path, 2 points"}});
  cases.push_back({"a name with line breaks, control bytes and bytes that are no UTF-8",
                   WithGenerators({"two\nlines \x1b[31m red \xff\xfe"}), {"\"two\\nlines \\x1B[31m red \\xFF\\xFE\": 1 path, 2 points"}});
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i) many.push_back("generator " + std::to_string(i));
  cases.push_back({"300 generators", WithGenerators(many), {"\"generator 0\": 1 path, 2 points"}});
  return cases;
}

// Text without its spaces, as it reads whatever the lines it was broken into.
std::string Unspaced(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

TEST_F(PictureTest, TheLegendsTextStaysInsideItsBoxAndNothingOfARowIsLost) {
  for (const LegendCase& c : LegendCases()) {
    SCOPED_TRACE(c.what);
    const LegendPlacement legend = PlaceLegend(c.frame, ViewKind::Perspective);
    const TextBox& box = legend.box;
    EXPECT_GE(box.left, legend.picture.left);
    EXPECT_LE(box.right, legend.picture.right);
    EXPECT_LE(box.bottom, legend.picture.bottom);
    ASSERT_EQ(legend.lines.size(), legend.ink.size());
    for (size_t i = 0; i < legend.lines.size(); ++i) {
      const TextBox& ink = legend.ink[i];
      EXPECT_TRUE(ink.left > box.left && ink.right < box.right && ink.top > box.top && ink.bottom < box.bottom)
          << "\"" << legend.lines[i] << "\" at " << ink.left << ".." << ink.right << " x " << ink.top << ".."
          << ink.bottom << ", box " << box.left << ".." << box.right << " x " << box.top << ".." << box.bottom;
    }
    std::string all;
    for (const std::string& line : legend.lines) all += Unspaced(line);
    for (const std::string& row : c.shown) EXPECT_NE(all.find(Unspaced(row)), std::string::npos) << row << "\nin: " << all;
    // The picture draws it as laid out (text the drawing library refuses would fail the picture).
    Picture picture;
    std::string error;
    EXPECT_TRUE(DrawFrame(c.frame, ViewKind::Perspective, picture, error)) << error;
  }
}

TEST_F(PictureTest, RowsBeyondThePicturesBottomAreCounted) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("generator " + std::to_string(i));
  const FrameResult frame = WithGenerators(names);
  const LegendPlacement legend = PlaceLegend(frame, ViewKind::Front);
  const size_t rows = LegendText(frame).size();  // 300 generators and the start mark
  ASSERT_EQ(rows, 301u);
  // The title, the rows shown one line each, and the count of the rest.
  const size_t shown = legend.lines.size() - 2;
  EXPECT_GT(shown, 20u);
  EXPECT_EQ(legend.lines.back(), "... and " + std::to_string(rows - shown) + " more rows");
}

TEST_F(PictureTest, NoInkRunsPastTheLegendsBoxToThePicturesEdge) {
  for (const LegendCase& c : LegendCases()) {
    SCOPED_TRACE(c.what);
    const Pixels px = DrawnPng(c.frame, ViewKind::Front);
    ASSERT_GT(px.width, 0);
    const TextBox box = PlaceLegend(c.frame, ViewKind::Front).box;
    int inked = 0;
    for (int y = 0; y < px.height; ++y)
      for (int x = static_cast<int>(box.right) + 2; x < px.width; ++x) inked += px.Inked(x, y);
    EXPECT_EQ(inked, 0);
  }
}

// Pixels darker than the faint colours of these cases: a casing.
int DarkPixels(const Pixels& px, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, px.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, px.width); ++x) {
      const uint32_t p = px.argb[static_cast<size_t>(y) * px.width + x];
      n += ((p >> 16) & 0xff) < 160 && ((p >> 8) & 0xff) < 160 && (p & 0xff) < 160;
    }
  return n;
}

struct FaintCase {
  const char* what;
  FrameResult frame;
  std::string legendRow;  // the row whose swatch shows the faint colour
};

std::vector<FaintCase> FaintCases() {
  std::vector<FaintCase> cases;
  const Vector white(1, 1, 1), yellow(1, 1, 0);
  auto guides = [](GuideMark::Kind kind, const Vector& color) {
    FrameResult frame;
    GeneratorFrame g;
    g.name = "Guides";
    for (Int32 i = 0; i < 4; ++i) {
      GuideMark m;
      m.kind = kind;
      m.a = Vector(100.0 * i, 0, 0), m.b = Vector(100.0 * i, 300, 0), m.color = color;
      g.guides.push_back(m);
    }
    frame.generators.push_back(g);
    return frame;
  };
  cases.push_back({"white guide lines", guides(GuideMark::Kind::Line, white), "guide lines (Draw)"});
  cases.push_back({"white guide points", guides(GuideMark::Kind::Handle, white), "guide points (Draw)"});
  FrameResult path = PathFrame({Vector(0, 0, 0), Vector(300, 0, 0), Vector(300, 300, 0)});
  path.generators[0].output.color = yellow;
  path.generators[0].output.useColor = 1;
  cases.push_back({"a yellow path", path, "\"Path\": 1 path, 3 points"});
  cases.push_back({"the yellow start of a path", path, "start of a path"});
  return cases;
}

TEST_F(PictureTest, AColourFaintOnItsPaperGetsADarkCasingInThePictureAndTheLegend) {
  for (const FaintCase& c : FaintCases()) {
    SCOPED_TRACE(c.what);
    const Pixels px = DrawnPng(c.frame, ViewKind::Front);
    ASSERT_GT(px.width, 0);
    const LegendPlacement legend = PlaceLegend(c.frame, ViewKind::Front);
    // The drawing area, left of the legend, holds nothing dark but the casing.
    EXPECT_GT(DarkPixels(px, 0, 0, static_cast<int>(legend.box.left) - 1, px.height), 20);
    // The row's swatch, left of its text.
    const auto row = std::find(legend.lines.begin(), legend.lines.end(), c.legendRow);
    ASSERT_NE(row, legend.lines.end());
    const TextBox& text = legend.ink[row - legend.lines.begin()];
    EXPECT_GT(DarkPixels(px, static_cast<int>(legend.box.left) + 1, static_cast<int>(text.top),
                         static_cast<int>(text.left) - 2, static_cast<int>(text.bottom) + 1),
              3);
  }
}

TEST_F(PictureTest, TheLegendSaysWhatTheStartMarkIs) {
  EXPECT_EQ(LegendText(PathFrame({Vector(0, 0, 0), Vector(1, 0, 0)})),
            (std::vector<std::string>{"\"Path\": 1 path, 2 points", "start of a path"}));
  // A generator without a path has no start to mark.
  EXPECT_EQ(LegendText(PathFrame({})), (std::vector<std::string>{"\"Path\": 0 paths, 0 points"}));
}

// The font library's calls made to fail as they do when it cannot get memory, one at a time: the set-up says that
// the font library could not be set up, not that the run's memory limit was reached (the limit does not count the
// library's memory), throws nothing and leaves the fonts to be set up again.
TEST_F(PictureTest, FontsThatCannotBeSetUpAreTheFontLibrarysFaultNotTheMemoryLimits) {
  struct Case {
    const char* what;
    FontLibraryCalls calls;
  };
  FontLibraryCalls noSystemConfig = kFontLibrary, noOwnConfig = kFontLibrary, notMadeCurrent = kFontLibrary;
  noSystemConfig.loadSystemConfig = []() -> FcConfig* { return nullptr; };
  noOwnConfig.createConfig = []() -> FcConfig* { return nullptr; };
  notMadeCurrent.setCurrent = [](FcConfig*) -> FcBool { return FcFalse; };
  const Case cases[] = {{"the system's configuration", noSystemConfig},
                        {"the run's own configuration", noOwnConfig},
                        {"made the current one", notMadeCurrent}};
  const FrameResult frame = PathFrame({Vector(0, 0, 0), Vector(1, 0, 0)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseDrawingCaches();
    std::string note, error;
    bool setUp = true;
    EXPECT_NO_THROW(setUp = SetUpPictureFonts(note, error, c.calls));
    EXPECT_FALSE(setUp);
    EXPECT_EQ(error, "cannot set up the pictures' fonts: the font library (fontconfig) could not get memory");
    EXPECT_TRUE(note.empty()) << note;
    // Nothing is left set up: the next picture sets the fonts up itself, and is drawn.
    Picture picture;
    EXPECT_TRUE(DrawFrame(frame, ViewKind::Front, picture, error)) << error;
    EXPECT_FALSE(picture.svg.empty());
  }
}

}  // namespace
