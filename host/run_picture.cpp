#include "run_picture.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ftw.h>
#include <limits.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>

#include "message_text.h"
#include "run_output.h"

bool ParseView(const std::string& name, ViewKind& view) {
  if (name == "front") view = ViewKind::Front;
  else if (name == "top") view = ViewKind::Top;
  else if (name == "side") view = ViewKind::Side;
  else if (name == "perspective") view = ViewKind::Perspective;
  else return false;
  return true;
}

const char* ViewName(ViewKind view) {
  switch (view) {
    case ViewKind::Front: return "front";
    case ViewKind::Top: return "top";
    case ViewKind::Side: return "side";
    case ViewKind::Perspective: return "perspective";
  }
  return "";
}

Vector DefaultSplineColor() { return Vector(0.1, 0.35, 0.85); }

namespace {
constexpr int kWidth = 1200, kHeight = 900;
constexpr double kMargin = 40.0, kLegendWidth = 300.0;

// A camera: forward, right and up axes; orthographic views ignore the eye.
struct Camera {
  bool perspective = false;
  Vector eye, forward, right, up;
  double focal = 1.0;

  // View-plane coordinates of a world point (x right, y up); false behind a perspective eye.
  bool Project(const Vector& p, double& x, double& y) const {
    const Vector d = p - eye;
    if (!perspective) {
      x = Dot(d, right);
      y = Dot(d, up);
      return true;
    }
    const double depth = Dot(d, forward);
    if (depth <= 1e-9) return false;
    x = focal * Dot(d, right) / depth;
    y = focal * Dot(d, up) / depth;
    return true;
  }
};

Camera MakeCamera(ViewKind view, const Vector& lo, const Vector& hi) {
  Camera c;
  const Vector centre = (lo + hi) * 0.5;
  Vector worldUp(0, 1, 0);
  switch (view) {
    case ViewKind::Front: c.forward = Vector(0, 0, 1); break;
    case ViewKind::Top:
      c.forward = Vector(0, -1, 0);
      worldUp = Vector(0, 0, 1);
      break;
    case ViewKind::Side: c.forward = Vector(-1, 0, 0); break;
    case ViewKind::Perspective: c.forward = Vector(0.55, -0.45, 0.7).GetNormalized(); break;
  }
  c.right = Cross(worldUp, c.forward).GetNormalized();
  c.up = Cross(c.forward, c.right);
  const double radius = std::max(1e-6, (hi - lo).GetLength() * 0.5);
  c.perspective = view == ViewKind::Perspective;
  c.eye = c.perspective ? centre - c.forward * (radius * 4.0) : centre;
  return c;
}

// The most line pieces in one stroke of the drawing library: its time to fill a stroke grows much faster than
// the stroke, so long polylines go out as several strokes; the round caps at the seams look like the round joins
// they replace.
constexpr size_t kStrokePieces = 256;
// Points closer than this (in pixels) to the last one drawn add nothing that can be seen and are left out.
constexpr double kMinStep = 0.25;
const std::array<double, 2> kDash{5.0, 3.0};

// Solid lines of the PNG picture, drawn into a coverage mask here rather than stroked by the drawing library,
// which takes some 60 microseconds for every line piece across the picture (half a minute for one path of
// 50,000 points). A line is a round-capped band; where lines overlap their coverage adds up as if each were
// painted over the others. The time follows the pixels covered.
class LineMask {
 public:
  LineMask(int width, int height)
      : w_(width), h_(height), stride_(cairo_format_stride_for_width(CAIRO_FORMAT_A8, width)),
        data_(static_cast<size_t>(stride_) * height, 0) {
    surface_ = cairo_image_surface_create_for_data(data_.data(), CAIRO_FORMAT_A8, w_, h_, stride_);
  }
  ~LineMask() { cairo_surface_destroy(surface_); }
  LineMask(const LineMask&) = delete;
  LineMask& operator=(const LineMask&) = delete;

  bool empty() const { return x0_ > x1_; }

  // The band of half width r around the segment from (ax, ay) to (bx, by), in pixels.
  void Segment(double ax, double ay, double bx, double by, double r) {
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
    const double reach = r + 0.5;  // coverage ends half a pixel beyond the band's edge
    const double top = std::max(std::min(ay, by) - reach, 0.0), bottom = std::min(std::max(ay, by) + reach, double(h_));
    if (!(top < bottom)) return;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy, len = std::sqrt(len2);
    const double nx = len > 0 ? -dy / len : 0.0, ny = len > 0 ? dx / len : 0.0;  // the line's normal
    const double invLen2 = len2 > 0 ? 1.0 / len2 : 0.0;
    // A row meets the band around the line within reach / |nx| of where the line crosses it, and the segment
    // within reach of its ends' columns.
    const bool steep = std::abs(nx) > 1e-9;
    const double halfSpan = steep ? reach / std::abs(nx) : 0.0, slope = steep ? dx / dy : 0.0;
    const double left = std::min(ax, bx) - reach, right = std::max(ax, bx) + reach;
    for (int y = static_cast<int>(top); y < static_cast<int>(std::ceil(bottom)); ++y) {
      const double cy = y + 0.5, py = cy - ay;
      double lo = left, hi = right;
      if (steep) {
        const double cross = ax + slope * py;
        lo = std::max(lo, cross - halfSpan), hi = std::min(hi, cross + halfSpan);
      }
      // Clamped before they become whole numbers: a point close to a perspective eye lands far outside.
      const int from = static_cast<int>(std::floor(std::clamp(lo, 0.0, double(w_)))),
                to = static_cast<int>(std::ceil(std::clamp(hi, -1.0, double(w_ - 1))));
      if (from > to) continue;
      uint8_t* row = data_.data() + static_cast<size_t>(y) * stride_;
      // Along the row the distance from the line and the place along the segment change by fixed steps; beyond
      // the segment's ends the distance is the one from the nearer end.
      const double sideStep = nx, alongStep = dx * invLen2;
      // Runs of 8 pixels that are covered fully already are passed over: where a long path has filled the
      // picture, its further lines cost little.
      for (int run = from & ~7; run <= to; run += 8) {
        const int first = std::max(run, from), last = std::min(run + 7, to);
        if (run + 8 <= stride_) {
          uint64_t bytes = 0;
          std::memcpy(&bytes, row + run, 8);
          if (bytes == ~uint64_t(0)) continue;
        }
        const double at = first + 0.5 - ax;
        double side = nx * at + ny * py, along = (at * dx + py * dy) * invLen2;
        for (int x = first; x <= last; ++x, side += sideStep, along += alongStep) {
          double d = std::abs(side);
          if (along < 0.0 || along > 1.0 || len2 == 0) {
            const double ex = x + 0.5 - (along > 1.0 ? bx : ax), ey = cy - (along > 1.0 ? by : ay);
            d = std::sqrt(ex * ex + ey * ey);
          }
          if (d >= reach) continue;
          const auto value = static_cast<uint8_t>(std::min(reach - d, 1.0) * 255.0 + 0.5);
          row[x] = static_cast<uint8_t>(row[x] + ((255 - row[x]) * value + 127) / 255);
        }
      }
      x0_ = std::min(x0_, from), x1_ = std::max(x1_, to);
      y0_ = std::min(y0_, y), y1_ = std::max(y1_, y);
    }
  }

  // Paints what the mask holds in the current source and empties it.
  void Paint(cairo_t* cr) {
    if (empty()) return;
    cairo_surface_mark_dirty(surface_);
    cairo_save(cr);
    cairo_rectangle(cr, x0_, y0_, x1_ - x0_ + 1, y1_ - y0_ + 1);
    cairo_clip(cr);
    cairo_mask_surface(cr, surface_, 0, 0);
    cairo_restore(cr);
    cairo_surface_flush(surface_);
    for (int y = y0_; y <= y1_; ++y) std::fill_n(data_.data() + static_cast<size_t>(y) * stride_ + x0_, x1_ - x0_ + 1, 0);
    x0_ = y0_ = std::numeric_limits<int>::max();
    x1_ = y1_ = -1;
  }

 private:
  int w_, h_, stride_;
  std::vector<uint8_t> data_;
  cairo_surface_t* surface_;
  int x0_ = std::numeric_limits<int>::max(), y0_ = std::numeric_limits<int>::max(), x1_ = -1, y1_ = -1;
};

// The line pieces of a polyline of n points: a lone point is one piece too (it is drawn as a dot).
Int64 PieceCount(size_t n) { return n > 1 ? static_cast<Int64>(n) - 1 : static_cast<Int64>(n); }

// Of `total` things in a row, those whose place is a multiple of the stride: spread evenly, and at most `most`.
struct Thinning {
  Int64 total = 0, stride = 1;
  Thinning() = default;
  Thinning(Int64 count, Int64 most) : total(count), stride(count > most ? (count + most - 1) / most : 1) {}
  Int64 drawn() const { return (total + stride - 1) / stride; }
  bool thinned() const { return stride > 1; }
  bool Keeps(Int64 place) const { return place % stride == 0; }
  // The first place at or after `from` that is kept.
  Int64 NextKept(Int64 from) const { return (from + stride - 1) / stride * stride; }
  // Whether any of the places from `first` up to `end` (not included) is kept.
  bool KeepsAny(Int64 first, Int64 end) const { return NextKept(first) < end; }
};

struct Drawing {
  cairo_t* cr;
  const Camera& cam;
  double scale, cx, cy;  // view plane to pixels
  LineMask* mask = nullptr;  // where solid lines go, when there is one (the PNG picture)
  bool dashed = false;
  double width = 1.0;
  size_t pieces = 0;  // line pieces in the path that is not stroked yet

  bool ToPixel(const Vector& p, double& px, double& py) const {
    double x = 0, y = 0;
    if (!cam.Project(p, x, y)) return false;
    px = cx + x * scale;
    py = cy - y * scale;
    // The SVG picture writes every coordinate as text: a quarter of a pixel (which the drawing library holds
    // exactly, and so writes in few digits) is as fine as can be seen, and keeps the file small.
    if (!mask) px = std::round(px * 4.0) / 4.0, py = std::round(py * 4.0) / 4.0;
    return true;
  }
  void SetWidth(double w) {
    width = w;
    cairo_set_line_width(cr, w);
  }
  // Adds the polyline to what Flush draws (long paths of the drawing library are stroked on the way).
  void Polyline(std::span<const Vector> pts, bool close) {
    const bool masked = mask && !dashed;
    if (!masked && pieces >= kStrokePieces) Flush();
    if (!masked && dashed && pieces == 0) cairo_set_dash(cr, kDash.data(), 2, 0.0);
    bool pen = false, held = false;  // held: a point left out so far, drawn if the line ends or breaks there
    double firstX = 0, firstY = 0, lastX = 0, lastY = 0, heldX = 0, heldY = 0, travelled = 0;
    auto lineTo = [&](double x, double y) {
      held = false;
      if (masked) {
        mask->Segment(lastX, lastY, x, y, width * 0.5);
        lastX = x, lastY = y;
        return;
      }
      cairo_line_to(cr, x, y);
      travelled += std::hypot(x - lastX, y - lastY);
      lastX = x, lastY = y;
      // A closed outline is never split, so that it closes on its own start.
      if (++pieces >= kStrokePieces && !close) {
        cairo_stroke(cr);
        pieces = 0;
        if (dashed) cairo_set_dash(cr, kDash.data(), 2, travelled);
        cairo_move_to(cr, x, y);
      }
    };
    bool broken = false;
    for (const Vector& p : pts) {
      double x = 0, y = 0;
      if (!ToPixel(p, x, y)) {
        if (held) lineTo(heldX, heldY);
        pen = held = false;
        broken = true;
        continue;
      }
      if (!pen) {
        if (!masked) cairo_move_to(cr, x, y);
        if (!broken) firstX = x, firstY = y;
        lastX = x, lastY = y;
        pen = true;
        // A lone point still shows as a dot.
        held = true, heldX = x, heldY = y;
      } else if (std::hypot(x - lastX, y - lastY) < kMinStep) {
        held = true, heldX = x, heldY = y;
      } else {
        lineTo(x, y);
      }
    }
    if (held) lineTo(heldX, heldY);
    if (close && pen) {
      if (masked && !broken) mask->Segment(lastX, lastY, firstX, firstY, width * 0.5);
      else if (!masked) cairo_close_path(cr);
    }
  }
  // Adds the pieces of an open polyline that the thinning keeps; `first` is the place of its first piece among
  // all that the thinning counts. Kept pieces of a thinned polyline go out one by one.
  void Pieces(std::span<const Vector> pts, Int64 first, const Thinning& thinning) {
    if (!thinning.thinned()) {
      Polyline(pts, false);
      return;
    }
    const Int64 n = PieceCount(pts.size());
    for (Int64 j = thinning.NextKept(first) - first; j < n; j += thinning.stride)
      Polyline(pts.subspan(static_cast<size_t>(j), std::min<size_t>(2, pts.size() - static_cast<size_t>(j))), false);
  }
  // Draws what was added since the last flush.
  void Flush() {
    if (mask) mask->Paint(cr);
    if (pieces > 0 || cairo_has_current_point(cr)) cairo_stroke(cr);
    cairo_new_path(cr);
    pieces = 0;
  }
};

// A colour with its parts within 0 to 1 (what is not a number counts as 0).
Vector Clamped(const Vector& c) {
  auto part = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
  return Vector(part(c.x), part(c.y), part(c.z));
}

void SetColor(cairo_t* cr, const Vector& c, double alpha = 1.0) {
  const Vector v = Clamped(c);
  cairo_set_source_rgba(cr, v.x, v.y, v.z, alpha);
}

// The drawing library is C: nothing may unwind through it. A picture that cannot grow is a failed write, and the
// caller turns that back into running out of memory.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Drawing contexts and surfaces let go on every way out, an allocation failure half-way through a picture
// included: one left alive keeps the library's font caches busy when the run releases them.
struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoContext = std::unique_ptr<cairo_t, CairoDeleter>;
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoDeleter>;

const Vector kWireColor(0.72, 0.74, 0.78);
const Vector kSceneSplineColor(0.35, 0.35, 0.35);
const Vector kPaper(1, 1, 1), kLegendPaper(0.97, 0.97, 0.97);
// Lines, dots and squares whose colour hardly stands out from what they are drawn on get a dark casing this wide
// on each side: white guides on the white picture, yellow paths.
const Vector kCasingColor(0.2, 0.2, 0.2);
constexpr double kCasing = 1.0;
// Below this contrast with the paper a colour counts as faint (1 is the paper's own colour; black on white is 21).
constexpr double kMinContrast = 1.5;
constexpr double kStartDotRadius = 3.0, kHandleSize = 5.0;

// The relative luminance of a display colour, from 0 (black) to 1 (white).
double Luminance(const Vector& color) {
  const Vector c = Clamped(color);
  auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.x) + 0.7152 * linear(c.y) + 0.0722 * linear(c.z);
}

bool Faint(const Vector& color, const Vector& paper) {
  const double a = Luminance(color) + 0.05, b = Luminance(paper) + 0.05;
  return std::max(a, b) / std::min(a, b) < kMinContrast;
}

// Draws a mark in its colour by `draw(grow)`; a colour faint on the paper is first drawn in the casing colour,
// grown by the casing's width on each side, so that it shows as a dark edge around the mark.
template <class Draw>
void Cased(cairo_t* cr, const Vector& color, const Vector& paper, Draw&& draw) {
  if (Faint(color, paper)) {
    SetColor(cr, kCasingColor);
    draw(kCasing);
  }
  SetColor(cr, color);
  draw(0.0);
}

// Strokes what `add` puts into the drawing, in the colour and width given, cased when faint on the paper.
template <class Add>
void Stroke(Drawing& d, const Vector& color, double width, Add&& add) {
  Cased(d.cr, color, kPaper, [&](double grow) {
    d.SetWidth(width + 2 * grow);
    add();
    d.Flush();
  });
}

// Start dots of one colour centred at the places given, filled at once, cased when faint on the paper.
void Dots(cairo_t* cr, const std::vector<std::pair<double, double>>& at, const Vector& color, const Vector& paper) {
  if (at.empty()) return;
  Cased(cr, color, paper, [&](double grow) {
    cairo_new_path(cr);
    for (const auto& [x, y] : at) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, y, kStartDotRadius + grow, 0, 2 * PI);
    }
    cairo_fill(cr);
  });
}

// A filled square (a guide point) centred at (x, y), cased when faint on the paper.
void Square(cairo_t* cr, double x, double y, double size, const Vector& color, const Vector& paper) {
  Cased(cr, color, paper, [&](double grow) {
    cairo_new_path(cr);
    cairo_rectangle(cr, x - size * 0.5 - grow, y - size * 0.5 - grow, size + 2 * grow, size + 2 * grow);
    cairo_fill(cr);
  });
}

// 6000000 as "6,000,000".
std::string Grouped(Int64 n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

// 2 as "2nd", 11 as "11th", 150 as "150th".
std::string Ordinal(Int64 n) {
  const Int64 tens = n % 100, ones = n % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
  return Grouped(n) + suffix;
}

// A name from the scene as the legend shows it: control bytes and bytes that are no UTF-8 spelled out (the
// drawing library refuses such text), and cut to what a message quotes.
std::string LegendName(const std::string& name) { return Excerpt(EscapeControls(name)); }

// One row of the legend: its text and what its swatch shows.
struct LegendRow {
  enum class Swatch { None, Line, DashedLine, Square, Dot };
  std::string text;
  Swatch swatch = Swatch::None;
  Vector color;
  double width = 1.0;
};

// What one picture draws of a frame, and the thinning that bounds it.
struct Contents {
  std::vector<std::pair<const GeneratorFrame*, std::vector<Polyline>>> outputs;
  Thinning paths;    // line pieces of the output paths
  Thinning starts;   // start markers, one for each path with a point
  Thinning splines;  // line pieces of the scene splines
  Thinning guides;   // guide marks
};

Contents Gather(const FrameResult& frame) {
  Contents c;
  Int64 pieces = 0, paths = 0, guides = 0, splinePieces = 0;
  for (const GeneratorFrame& g : frame.generators) {
    std::vector<Polyline> lines;
    OutputPolylines(g.output, lines);
    for (const Polyline& l : lines) {
      pieces += PieceCount(l.points.size());
      paths += l.points.empty() ? 0 : 1;
    }
    guides += static_cast<Int64>(g.guides.size());
    c.outputs.emplace_back(&g, std::move(lines));
  }
  for (size_t i = 0; i < frame.scene.splines.size(); ++i) splinePieces += PieceCount(frame.scene.splines[i].size());
  c.paths = Thinning(pieces, kMaxPathPieces);
  c.starts = Thinning(paths, kMaxStartMarks);
  c.splines = Thinning(splinePieces, kMaxSplinePieces);
  c.guides = Thinning(guides, kMaxGuideMarks);
  return c;
}

// The two rows that say how a kind of line was thinned, when it was.
void AddThinning(std::vector<LegendRow>& rows, const Thinning& t, const std::string& what, const std::string& unit) {
  if (!t.thinned()) return;
  rows.push_back({what + " thinned: every " + Ordinal(t.stride) + " " + unit + " drawn", LegendRow::Swatch::None, Vector(), 1.0});
  rows.push_back({"(" + Grouped(t.drawn()) + " of " + Grouped(t.total) + " " + unit + "s)", LegendRow::Swatch::None, Vector(), 1.0});
}

std::vector<LegendRow> Legend(const FrameResult& frame, const Contents& contents) {
  std::vector<LegendRow> rows;
  const SceneLines& scene = frame.scene;
  if (!scene.polygons.empty() || scene.scenePolygons > 0)
    rows.push_back({"scene polygons (wireframe)", LegendRow::Swatch::Line, kWireColor, 1.0});
  const Int64 drawn = static_cast<Int64>(scene.polygons.size());
  if (drawn < scene.scenePolygons) {
    std::string how = "thinned: ";
    if (scene.strideHigh == 0) how += "some meshes left out";
    else if (scene.strideLow == scene.strideHigh) how += "every " + Ordinal(scene.strideHigh) + " polygon drawn";
    else how += "every " + Ordinal(scene.strideLow) + " to " + Ordinal(scene.strideHigh) + " polygon drawn";
    rows.push_back({how, LegendRow::Swatch::None, Vector(), 1.0});
    rows.push_back({"(" + Grouped(drawn) + " of " + Grouped(scene.scenePolygons) + ")", LegendRow::Swatch::None, Vector(), 1.0});
  }
  if (!scene.splines.empty()) rows.push_back({"scene splines", LegendRow::Swatch::DashedLine, kSceneSplineColor, 1.2});
  AddThinning(rows, contents.splines, "scene splines", "segment");
  bool handles = false, guideLines = false, starts = false;
  Vector handleColor, lineColor, startColor;
  for (const auto& [g, lines] : contents.outputs) {
    const Int32 segments = static_cast<Int32>(lines.size());
    const Vector c = lines.empty() ? DefaultSplineColor() : lines.front().color;
    const Int32 points = CountOutputPoints(g->output);
    rows.push_back({"\"" + LegendName(g->name) + "\": " + Grouped(segments) + (segments == 1 ? " path, " : " paths, ") +
                        Grouped(points) + (points == 1 ? " point" : " points"),
                    LegendRow::Swatch::Line, c, 2.0});
    for (const Polyline& l : lines)
      if (!starts && !l.points.empty()) starts = true, startColor = l.color;
    for (const GuideMark& m : g->guides) {
      bool& seen = m.kind == GuideMark::Kind::Line ? guideLines : handles;
      if (!seen) (m.kind == GuideMark::Kind::Line ? lineColor : handleColor) = m.color;
      seen = true;
    }
  }
  if (starts) rows.push_back({"start of a path", LegendRow::Swatch::Dot, startColor, 2.0});
  AddThinning(rows, contents.paths, "paths", "segment");
  AddThinning(rows, contents.starts, "start marks", "path");
  if (handles) rows.push_back({"guide points (Draw)", LegendRow::Swatch::Square, handleColor, 1.0});
  if (guideLines) rows.push_back({"guide lines (Draw)", LegendRow::Swatch::Line, lineColor, 1.5});
  AddThinning(rows, contents.guides, "guides", "mark");
  return rows;
}

// The legend's place on the picture: on the right, below the top margin, at most down to the bottom margin.
constexpr double kLegendX = kWidth - kLegendWidth + 10, kLegendTextWidth = kLegendWidth - 30;
constexpr double kLegendPad = 8.0, kLegendBottom = kHeight - 12.0;
constexpr double kTitleSize = 14.0, kRowSize = 11.5, kRowHeight = 20.0, kWrapHeight = 15.0, kSwatchWidth = 32.0;

// Whether the current font configuration is the run's own (SetUpPictureFonts); it goes with FcFini.
bool gOwnFonts = false;

// The font library's objects, let go on every way out (an allocation that fails half-way included).
struct FcDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
  void operator()(FcStrList* list) const { FcStrListDone(list); }
};
using FcConfigPtr = std::unique_ptr<FcConfig, FcDeleter>;
using FcStrListPtr = std::unique_ptr<FcStrList, FcDeleter>;

// The walks of the font folders: nftw takes no closure, so what they need is here. They allocate nothing of the
// host's and throw nothing, as nothing may unwind through nftw.
constexpr const char* kFontFile = "DejaVuSans.ttf";
char gFontFound[PATH_MAX];
int NoteFontFile(const char* path, const struct stat*, int kind, FTW* at) {
  if (kind != FTW_F || std::strcmp(path + at->base, kFontFile) != 0) return 0;
  std::snprintf(gFontFound, sizeof gFontFound, "%s", path);
  return 1;  // found: the walk ends
}
FcConfig* gScanInto = nullptr;
const FontLibraryCalls* gScanCalls = nullptr;
const char* gScanSkips = nullptr;  // the pictures' font file that the library refused, or nullptr
int AddFontFile(const char* path, const struct stat*, int kind, FTW*) {
  if (kind != FTW_F || (gScanSkips && std::strcmp(path, gScanSkips) == 0)) return 0;
  // A file that is no font, or that the library cannot read, is passed over: it only offers fonts to choose from.
  gScanCalls->addFontFile(gScanInto, reinterpret_cast<const FcChar8*>(path));
  return 0;
}

// Each font folder that the configuration names, walked with visit (nftw's flags 0: links followed).
void WalkFontFolders(FcConfig* config, int (*visit)(const char*, const struct stat*, int, FTW*), bool untilFound) {
  const FcStrListPtr dirs(FcConfigGetFontDirs(config));
  const FcChar8* dir = nullptr;
  while (dirs && !(untilFound && gFontFound[0] != '\0') && (dir = FcStrListNext(dirs.get())) != nullptr)
    nftw(reinterpret_cast<const char*>(dir), visit, 16, 0);
}

// The drawing library's text metrics without hinting, so that the PNG, the SVG and a measure of the legend's
// layout agree on how wide a text is.
void SetLegendFont(cairo_t* cr, double size) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

double TextWidth(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return std::max(e.x_advance, e.x_bearing + e.width);
}

// The text broken into lines no wider than `width`: at spaces, and inside a word too long for a line of its own
// (between its characters). Nothing of the text is left out.
std::vector<std::string> Wrap(cairo_t* cr, const std::string& text, double width) {
  std::vector<std::string> lines;
  std::string line;
  auto fits = [&](const std::string& s) { return TextWidth(cr, s) <= width; };
  size_t at = 0;
  while (at <= text.size()) {
    const size_t space = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, space - at);
    at = space + 1;
    if (!line.empty() && fits(line + " " + word)) {
      line += " " + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    // A word too wide for a line: as many whole characters as fit (at least one) on each.
    while (!fits(word)) {
      size_t cut = 0;
      for (size_t n = Utf8Length(word, 0); cut + n < word.size() && (cut == 0 || fits(word.substr(0, cut + n)));
           n = Utf8Length(word, cut))
        cut += std::max<size_t>(n, 1);
      if (cut == 0) cut = word.size();  // a single character wider than a line
      lines.push_back(word.substr(0, cut));
      word.erase(0, cut);
    }
    line = word;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

struct LegendLine {
  std::string text;
  double x, baseline, size;
  TextBox ink;
};
struct LaidOutLegend {
  TextBox box;
  std::vector<LegendLine> lines;
  std::vector<std::pair<const LegendRow*, double>> swatches;  // each with the height of its middle
};

// Places the title and the rows, wrapped to the legend's width; rows that do not fit above the picture's bottom
// are counted in a last line instead.
LaidOutLegend LayOutLegend(cairo_t* cr, const std::string& title, const std::vector<LegendRow>& rows) {
  LaidOutLegend out;
  auto place = [&](const std::string& text, double x, double baseline, double size) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    const TextBox ink{x + e.x_bearing, baseline + e.y_bearing, x + e.x_bearing + e.width, baseline + e.y_bearing + e.height};
    out.lines.push_back({text, x, baseline, size, ink});
  };
  SetLegendFont(cr, kTitleSize);
  double y = kMargin + 12;
  for (const std::string& line : Wrap(cr, title, kLegendTextWidth)) place(line, kLegendX, y, kTitleSize), y += 18;
  SetLegendFont(cr, kRowSize);
  y += 6;
  const double rowX = kLegendX + kSwatchWidth, rowWidth = kLegendTextWidth - kSwatchWidth;
  const double lastBaseline = kLegendBottom - 14;
  // A row's lines one below the other, then the room to the next row.
  auto placeRow = [&](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) place(line, rowX, y, kRowSize), y += kWrapHeight;
    y += kRowHeight - kWrapHeight;
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string> lines = Wrap(cr, rows[r].text, rowWidth);
    const double end = y + kWrapHeight * (lines.size() - 1);
    // The last line left must hold the count of the rows not shown, unless this is the last row.
    if (end > lastBaseline || (r + 1 < rows.size() && end + kRowHeight > lastBaseline)) {
      const size_t rest = rows.size() - r;
      placeRow(Wrap(cr, "... and " + Grouped(static_cast<Int64>(rest)) + " more rows", rowWidth));
      break;
    }
    out.swatches.emplace_back(&rows[r], y - 4);
    placeRow(lines);
  }
  const double last = out.lines.back().baseline;
  out.box = {kLegendX - kLegendPad, kMargin - kLegendPad, kLegendX + kLegendTextWidth + kLegendPad, last + 14};
  return out;
}

void DrawSwatch(cairo_t* cr, const LegendRow& row, double sy) {
  const double x0 = kLegendX, x1 = kLegendX + 24;
  auto line = [&](double width, bool dashed) {
    cairo_new_path(cr);
    cairo_set_line_width(cr, width);
    if (dashed) cairo_set_dash(cr, kDash.data(), 2, 0.0);
    cairo_move_to(cr, x0, sy);
    cairo_line_to(cr, x1, sy);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
  };
  const bool dashed = row.swatch == LegendRow::Swatch::DashedLine;
  switch (row.swatch) {
    case LegendRow::Swatch::None: break;
    case LegendRow::Swatch::Square: Square(cr, (x0 + x1) * 0.5, sy, kHandleSize, row.color, kLegendPaper); break;
    case LegendRow::Swatch::Line:
    case LegendRow::Swatch::DashedLine:
    case LegendRow::Swatch::Dot:
      Cased(cr, row.color, kLegendPaper, [&](double grow) { line(row.width + 2 * grow, dashed); });
      // A start mark shows as the start of a short path: the line with its dot.
      if (row.swatch == LegendRow::Swatch::Dot) Dots(cr, {{x0, sy}}, row.color, kLegendPaper);
      break;
  }
}

std::string Title(const FrameResult& frame, ViewKind view) {
  return "frame " + std::to_string(frame.frame) + " \u00b7 " + ViewName(view) + " view";
}

void DrawLegend(cairo_t* cr, const FrameResult& frame, const Contents& contents, ViewKind view) {
  const std::vector<LegendRow> rows = Legend(frame, contents);
  const LaidOutLegend legend = LayOutLegend(cr, Title(frame, view), rows);
  const TextBox& b = legend.box;
  cairo_new_path(cr);
  SetColor(cr, kLegendPaper);
  cairo_rectangle(cr, b.left, b.top, b.right - b.left, b.bottom - b.top);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  for (const auto& [row, sy] : legend.swatches) DrawSwatch(cr, *row, sy);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  for (const LegendLine& line : legend.lines) {
    cairo_set_font_size(cr, line.size);
    cairo_move_to(cr, line.x, line.baseline);
    cairo_show_text(cr, line.text.c_str());
  }
}

// The camera and the scale that fit everything the frame holds into the drawing area left of the legend.
Drawing Fit(cairo_t* cr, const FrameResult& frame, const Contents& contents, ViewKind view, LineMask* mask,
            Camera& cam) {
  auto forEachPoint = [&](auto&& visit) {
    for (const Vector& p : frame.scene.polygons.Points()) visit(p);
    for (const Vector& p : frame.scene.splines.Points()) visit(p);
    for (const auto& [g, lines] : contents.outputs) {
      for (const auto& l : lines)
        for (const Vector& p : l.points) visit(p);
      for (const GuideMark& m : g->guides) {
        visit(m.a);
        if (m.kind == GuideMark::Kind::Line) visit(m.b);
      }
    }
  };
  const double inf = std::numeric_limits<double>::infinity();
  Vector lo(inf), hi(-inf);
  forEachPoint([&](const Vector& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    lo = Vector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  });
  if (!(lo.x <= hi.x)) lo = hi = Vector();
  cam = MakeCamera(view, lo, hi);

  double minX = inf, minY = inf, maxX = -inf, maxY = -inf;
  forEachPoint([&](const Vector& p) {
    double x = 0, y = 0;
    if (!std::isfinite(p.x) || !cam.Project(p, x, y)) return;
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  });
  if (!(minX <= maxX)) minX = maxX = minY = maxY = 0.0;
  const double areaW = kWidth - kLegendWidth - 2 * kMargin, areaH = kHeight - 2 * kMargin;
  const double spanX = std::max(maxX - minX, 1e-9), spanY = std::max(maxY - minY, 1e-9);
  double scale = std::min(areaW / spanX, areaH / spanY);
  if (maxX - minX < 1e-9 && maxY - minY < 1e-9) scale = 1.0;
  return Drawing{cr, cam, scale, kMargin + areaW * 0.5 - (minX + maxX) * 0.5 * scale,
                 kMargin + areaH * 0.5 + (minY + maxY) * 0.5 * scale, mask};
}

void DrawSceneSplines(Drawing& d, const FrameResult& frame, const Thinning& thinning) {
  d.SetWidth(1.2);
  SetColor(d.cr, kSceneSplineColor);
  d.dashed = true;
  // One stroke per spline, so that each one's dashes start at its start.
  Int64 piece = 0;
  for (size_t i = 0; i < frame.scene.splines.size(); ++i) {
    const std::span<const Vector> spline = frame.scene.splines[i];
    const Int64 first = piece;
    piece += PieceCount(spline.size());
    if (!thinning.KeepsAny(first, piece)) continue;
    d.Pieces(spline, first, thinning);
    d.Flush();
  }
  d.dashed = false;
  cairo_set_dash(d.cr, nullptr, 0, 0.0);
}

void DrawPaths(Drawing& d, const Contents& contents) {
  // Paths of one colour in a row go out as one stroke, and their start dots as one fill: many short paths make
  // few elements of the SVG.
  std::vector<const Polyline*> run;
  for (const auto& [g, lines] : contents.outputs)
    for (const Polyline& l : lines) run.push_back(&l);
  Int64 piece = 0, path = 0;
  std::vector<std::pair<double, double>> dots;
  for (size_t i = 0; i < run.size();) {
    size_t end = i + 1;
    while (end < run.size() && run[end]->color == run[i]->color) ++end;
    const Int64 first = piece;
    for (size_t k = i; k < end; ++k) piece += PieceCount(run[k]->points.size());
    if (contents.paths.KeepsAny(first, piece))
      Stroke(d, run[i]->color, 2.0, [&] {
        Int64 at = first;
        for (size_t k = i; k < end; ++k) {
          d.Pieces(run[k]->points, at, contents.paths);
          at += PieceCount(run[k]->points.size());
        }
      });
    // The first point of each path gets a dot, so that the start of a path can be seen.
    dots.clear();
    for (size_t k = i; k < end; ++k) {
      if (run[k]->points.empty()) continue;
      double x = 0, y = 0;
      if (contents.starts.Keeps(path++) && d.ToPixel(run[k]->points.front(), x, y)) dots.emplace_back(x, y);
    }
    Dots(d.cr, dots, run[i]->color, kPaper);
    i = end;
  }
}

void DrawGuides(Drawing& d, const Contents& contents) {
  Int64 mark = 0;
  for (const auto& [g, lines] : contents.outputs) {
    const std::vector<GuideMark>& guides = g->guides;
    for (size_t i = 0; i < guides.size();) {
      const GuideMark& m = guides[i];
      if (m.kind != GuideMark::Kind::Line) {
        double x = 0, y = 0;
        if (contents.guides.Keeps(mark) && d.ToPixel(m.a, x, y)) Square(d.cr, x, y, kHandleSize, m.color, kPaper);
        ++i, ++mark;
        continue;
      }
      // Lines of one colour in a row go out as one stroke.
      size_t end = i + 1;
      while (end < guides.size() && guides[end].kind == GuideMark::Kind::Line && guides[end].color == m.color) ++end;
      const Int64 first = mark;
      if (contents.guides.KeepsAny(first, first + static_cast<Int64>(end - i)))
        Stroke(d, m.color, 1.5, [&] {
          for (size_t k = i; k < end; ++k)
            if (contents.guides.Keeps(first + static_cast<Int64>(k - i))) {
              const Vector ends[2] = {guides[k].a, guides[k].b};
              d.Polyline(ends, false);
            }
        });
      mark += static_cast<Int64>(end - i);
      i = end;
    }
  }
}

// Draws the whole picture on a surface of kWidth x kHeight; with a mask, solid lines go through it.
void Paint(cairo_t* cr, const FrameResult& frame, const Contents& contents, ViewKind view, LineMask* mask) {
  Camera cam;
  Drawing d = Fit(cr, frame, contents, view, mask, cam);
  SetColor(cr, kPaper);
  cairo_paint(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);

  d.SetWidth(0.8);
  SetColor(cr, kWireColor);
  for (size_t i = 0; i < frame.scene.polygons.size(); ++i) d.Polyline(frame.scene.polygons[i], true);
  d.Flush();

  DrawSceneSplines(d, frame, contents.splines);
  DrawPaths(d, contents);
  DrawGuides(d, contents);
  DrawLegend(cr, frame, contents, view);
}

// Whether the drawing library drew the picture named; running out of memory is thrown, any other fault is named
// in error.
bool Drawn(cairo_status_t status, const char* picture, std::string& error) {
  if (status == CAIRO_STATUS_NO_MEMORY) {
    NoteMemoryRefusedBySystem();  // cairo's own blocks are not charged to the budget
    throw std::bad_alloc();
  }
  if (status == CAIRO_STATUS_SUCCESS) return true;
  error = std::string("cannot draw the ") + picture + " picture: " + cairo_status_to_string(status);
  return false;
}
}  // namespace

const FontLibraryCalls kFontLibrary = {FcInitLoadConfig, FcConfigCreate, FcConfigAppFontAddFile, FcConfigSetCurrent};

// The fonts of the pictures, found without the font library's cache files: with them the library writes its
// caches into the system's cache folder (or the user's), and under tight limits, where it cannot read the fonts,
// it writes them empty, which leaves every program on the machine without fonts. So a configuration that names
// no cache folder, which reads and writes none, takes the pictures' font file from the folders that the system's
// configuration names. Where that file is not there, or the library cannot use it, every other font file there is
// added one by one: the library's own scan of a folder would write a cache, or, with no cache folder to write it
// into, say so on standard error.
bool SetUpPictureFonts(std::string& note, std::string& error, const FontLibraryCalls& calls) {
  note.clear();
  if (gOwnFonts) return true;
  // Memory that the font library cannot get is the system's to refuse: the run's limit does not count it.
  const std::string noMemory = "cannot set up the pictures' fonts: the font library (fontconfig) could not get memory";
  const FcConfigPtr system(calls.loadSystemConfig());  // the configuration files read, no font looked at
  const FcConfigPtr own(system ? calls.createConfig() : nullptr);
  if (!system || !own) {
    error = noMemory;
    return false;
  }
  gFontFound[0] = '\0';
  WalkFontFolders(system.get(), NoteFontFile, true);
  const std::string file = gFontFound;
  const bool added = !file.empty() && calls.addFontFile(own.get(), reinterpret_cast<const FcChar8*>(file.c_str()));
  if (!added) {
    gScanInto = own.get();
    gScanCalls = &calls;
    gScanSkips = file.empty() ? nullptr : file.c_str();
    WalkFontFolders(system.get(), AddFontFile, false);
    gScanInto = nullptr;
    gScanSkips = nullptr;
  }
  std::string said;
  if (!file.empty() && !added)
    said = "the font library cannot use the pictures' font " + PathForMessage(file) +
           "; their text is drawn in another font";
  if (!calls.setCurrent(own.get())) {  // holds a reference of its own
    error = noMemory;
    return false;
  }
  gOwnFonts = true;
  note = std::move(said);
  return true;
}

bool DrawFrame(const FrameResult& frame, ViewKind view, Picture& picture, std::string& error) {
  picture = Picture();
  // Text is never drawn without the run's own fonts: the library would set up the system's, with its caches.
  if (std::string note; !SetUpPictureFonts(note, error)) return false;
  const Contents contents = Gather(frame);
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  {
    CairoSurface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
    {
      CairoContext cr(cairo_create(image.get()));
      LineMask mask(kWidth, kHeight);
      Paint(cr.get(), frame, contents, view, &mask);
      status = cairo_status(cr.get());
    }
    if (status == CAIRO_STATUS_SUCCESS)
      status = cairo_surface_write_to_png_stream(image.get(), AppendToString, &picture.png);
  }
  if (!Drawn(status, "PNG", error)) return false;
  {
    CairoSurface svg(cairo_svg_surface_create_for_stream(AppendToString, &picture.svg, kWidth, kHeight));
    {
      CairoContext cr(cairo_create(svg.get()));
      Paint(cr.get(), frame, contents, view, nullptr);
      status = cairo_status(cr.get());
    }
    cairo_surface_finish(svg.get());
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(svg.get());
  }
  return Drawn(status, "SVG", error);
}

std::vector<std::string> LegendText(const FrameResult& frame) {
  std::vector<std::string> text;
  for (const LegendRow& row : Legend(frame, Gather(frame))) text.push_back(row.text);
  return text;
}

LegendPlacement PlaceLegend(const FrameResult& frame, ViewKind view) {
  const Contents contents = Gather(frame);
  const std::vector<LegendRow> rows = Legend(frame, contents);
  if (std::string note, error; !SetUpPictureFonts(note, error)) throw std::runtime_error(error);
  const CairoSurface scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  const CairoContext cr(cairo_create(scratch.get()));
  const LaidOutLegend legend = LayOutLegend(cr.get(), Title(frame, view), rows);
  LegendPlacement placement;
  placement.box = legend.box;
  placement.picture = TextBox{0, 0, kWidth, kHeight};
  for (const LegendLine& line : legend.lines) placement.lines.push_back(line.text), placement.ink.push_back(line.ink);
  return placement;
}

void ReleaseDrawingCaches() {
  // Font caches of the drawing library and the font configuration it loaded, held until the process ends.
  cairo_debug_reset_static_data();
  FcFini();
  gOwnFonts = false;
}
