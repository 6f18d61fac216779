#include "run_picture.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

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
  // Draws what was added since the last flush.
  void Flush() {
    if (mask) mask->Paint(cr);
    if (pieces > 0 || cairo_has_current_point(cr)) cairo_stroke(cr);
    cairo_new_path(cr);
    pieces = 0;
  }
};

void SetColor(cairo_t* cr, const Vector& c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, std::clamp(c.x, 0.0, 1.0), std::clamp(c.y, 0.0, 1.0), std::clamp(c.z, 0.0, 1.0), alpha);
}

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

const Vector kWireColor(0.72, 0.74, 0.78);
const Vector kSceneSplineColor(0.35, 0.35, 0.35);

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
  return std::to_string(n) + suffix;
}

// One row of the legend: its text and what its swatch shows.
struct LegendRow {
  enum class Swatch { None, Line, DashedLine, Square };
  std::string text;
  Swatch swatch = Swatch::None;
  Vector color;
  double width = 1.0;
};

std::vector<LegendRow> Legend(const FrameResult& frame,
                              const std::vector<std::pair<const GeneratorFrame*, std::vector<Polyline>>>& outputs) {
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
  bool handles = false, guideLines = false;
  Vector handleColor, lineColor;
  for (const auto& [g, lines] : outputs) {
    const Int32 segments = static_cast<Int32>(lines.size());
    const Vector c = lines.empty() ? DefaultSplineColor() : lines.front().color;
    const Int32 points = CountOutputPoints(g->output);
    rows.push_back({"\"" + g->name + "\": " + std::to_string(segments) + (segments == 1 ? " path, " : " paths, ") +
                        std::to_string(points) + (points == 1 ? " point" : " points"),
                    LegendRow::Swatch::Line, c, 2.0});
    for (const GuideMark& m : g->guides) {
      bool& seen = m.kind == GuideMark::Kind::Line ? guideLines : handles;
      if (!seen) (m.kind == GuideMark::Kind::Line ? lineColor : handleColor) = m.color;
      seen = true;
    }
  }
  if (handles) rows.push_back({"guide points (Draw)", LegendRow::Swatch::Square, handleColor, 1.0});
  if (guideLines) rows.push_back({"guide lines (Draw)", LegendRow::Swatch::Line, lineColor, 1.5});
  return rows;
}

std::vector<std::pair<const GeneratorFrame*, std::vector<Polyline>>> Outputs(const FrameResult& frame) {
  std::vector<std::pair<const GeneratorFrame*, std::vector<Polyline>>> outputs;
  for (const GeneratorFrame& g : frame.generators) {
    std::vector<Polyline> lines;
    OutputPolylines(g.output, lines);
    outputs.emplace_back(&g, std::move(lines));
  }
  return outputs;
}

// Draws the whole picture on a surface of kWidth x kHeight; with a mask, solid lines go through it.
void Paint(cairo_t* cr, const FrameResult& frame, ViewKind view, LineMask* mask) {
  const auto outputs = Outputs(frame);
  // Everything that is drawn, for the bounds.
  auto forEachPoint = [&](auto&& visit) {
    for (const Vector& p : frame.scene.polygons.Points()) visit(p);
    for (const Vector& p : frame.scene.splines.Points()) visit(p);
    for (const auto& [g, lines] : outputs) {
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
  const Camera cam = MakeCamera(view, lo, hi);

  // Fit the projected bounds into the drawing area left of the legend.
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
  Drawing d{cr, cam, scale, kMargin + areaW * 0.5 - (minX + maxX) * 0.5 * scale,
            kMargin + areaH * 0.5 + (minY + maxY) * 0.5 * scale, mask};

  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);

  d.SetWidth(0.8);
  SetColor(cr, kWireColor);
  for (size_t i = 0; i < frame.scene.polygons.size(); ++i) d.Polyline(frame.scene.polygons[i], true);
  d.Flush();

  d.SetWidth(1.2);
  SetColor(cr, kSceneSplineColor);
  d.dashed = true;
  // One stroke per spline, so that each one's dashes start at its start.
  for (size_t i = 0; i < frame.scene.splines.size(); ++i) {
    d.Polyline(frame.scene.splines[i], false);
    d.Flush();
  }
  d.dashed = false;
  cairo_set_dash(cr, nullptr, 0, 0.0);

  d.SetWidth(2.0);
  for (const auto& [g, lines] : outputs)
    for (const Polyline& l : lines) {
      SetColor(cr, l.color);
      d.Polyline(l.points, false);
      d.Flush();
      // The first point of each segment gets a dot, so that the start of a path can be seen.
      double x = 0, y = 0;
      if (!l.points.empty() && d.ToPixel(l.points.front(), x, y)) {
        cairo_arc(cr, x, y, 3.0, 0, 2 * PI);
        cairo_fill(cr);
      }
    }

  d.SetWidth(1.5);
  for (const auto& [g, lines] : outputs)
    for (size_t i = 0; i < g->guides.size(); ++i) {
      const GuideMark& m = g->guides[i];
      double x = 0, y = 0;
      if (m.kind == GuideMark::Kind::Line) {
        SetColor(cr, m.color);
        const Vector ends[2] = {m.a, m.b};
        d.Polyline(ends, false);
        // Lines of one colour in a row go out as one stroke.
        const bool more = i + 1 < g->guides.size() && g->guides[i + 1].kind == GuideMark::Kind::Line &&
                          g->guides[i + 1].color == m.color;
        if (!more) d.Flush();
      } else if (d.ToPixel(m.a, x, y)) {
        SetColor(cr, m.color);
        cairo_rectangle(cr, x - 2.5, y - 2.5, 5.0, 5.0);
        cairo_fill(cr);
      }
    }

  // Legend.
  const double lx = kWidth - kLegendWidth + 10, lw = kLegendWidth - 30;
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  const std::vector<LegendRow> rows = Legend(frame, outputs);
  const double rowH = 20.0, top = kMargin;
  const double boxH = 44.0 + rowH * rows.size();
  cairo_set_source_rgba(cr, 0.97, 0.97, 0.97, 1.0);
  cairo_rectangle(cr, lx - 8, top - 8, lw + 16, boxH);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_set_font_size(cr, 14.0);
  cairo_move_to(cr, lx, top + 12);
  const std::string title = "frame " + std::to_string(frame.frame) + " \u00b7 " + ViewName(view) + " view";
  cairo_show_text(cr, title.c_str());
  cairo_set_font_size(cr, 11.5);
  double y = top + 36;
  for (const LegendRow& row : rows) {
    const double sy = y - 4;
    switch (row.swatch) {
      case LegendRow::Swatch::None: break;
      case LegendRow::Swatch::Line:
      case LegendRow::Swatch::DashedLine:
        SetColor(cr, row.color);
        cairo_set_line_width(cr, row.width);
        if (row.swatch == LegendRow::Swatch::DashedLine) cairo_set_dash(cr, kDash.data(), 2, 0.0);
        cairo_move_to(cr, lx, sy);
        cairo_line_to(cr, lx + 24, sy);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0.0);
        break;
      case LegendRow::Swatch::Square:
        SetColor(cr, row.color);
        cairo_rectangle(cr, lx + 9.5, sy - 2.5, 5.0, 5.0);
        cairo_fill(cr);
        break;
    }
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_move_to(cr, lx + 32, y);
    cairo_show_text(cr, row.text.c_str());
    y += rowH;
  }
}
}  // namespace

bool DrawFrame(const FrameResult& frame, ViewKind view, Picture& picture, std::string& error) {
  picture = Picture();
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(image);
  {
    LineMask mask(kWidth, kHeight);
    Paint(cr, frame, view, &mask);
  }
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(image, AppendToString, &picture.png);
  cairo_surface_destroy(image);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot draw the PNG picture: ") + cairo_status_to_string(status);
    return false;
  }
  cairo_surface_t* svg = cairo_svg_surface_create_for_stream(AppendToString, &picture.svg, kWidth, kHeight);
  cr = cairo_create(svg);
  Paint(cr, frame, view, nullptr);
  status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(svg);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(svg);
  cairo_surface_destroy(svg);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot draw the SVG picture: ") + cairo_status_to_string(status);
    return false;
  }
  return true;
}

std::vector<std::string> LegendText(const FrameResult& frame) {
  std::vector<std::string> text;
  for (const LegendRow& row : Legend(frame, Outputs(frame))) text.push_back(row.text);
  return text;
}

void ReleaseDrawingCaches() {
  // Font caches of the drawing library and the font configuration it loaded, held until the process ends.
  cairo_debug_reset_static_data();
  FcFini();
}
