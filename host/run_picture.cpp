#include "run_picture.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <limits>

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

struct Drawing {
  cairo_t* cr;
  const Camera& cam;
  double scale, cx, cy;  // view plane to pixels

  bool ToPixel(const Vector& p, double& px, double& py) const {
    double x = 0, y = 0;
    if (!cam.Project(p, x, y)) return false;
    px = cx + x * scale;
    py = cy - y * scale;
    return true;
  }
  void Polyline(const std::vector<Vector>& pts, bool close) const {
    bool pen = false;
    for (const Vector& p : pts) {
      double x = 0, y = 0;
      if (!ToPixel(p, x, y)) {
        pen = false;
        continue;
      }
      if (pen) cairo_line_to(cr, x, y);
      else cairo_move_to(cr, x, y);
      pen = true;
    }
    if (close && pen) cairo_close_path(cr);
    cairo_stroke(cr);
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

// Draws the whole picture on a surface of kWidth x kHeight.
void Paint(cairo_t* cr, const FrameResult& frame, ViewKind view) {
  // Everything that is drawn, for the bounds.
  std::vector<std::pair<const GeneratorFrame*, std::vector<Polyline>>> outputs;
  std::vector<Vector> all;
  for (const auto& poly : frame.scene.polygons) all.insert(all.end(), poly.begin(), poly.end());
  for (const auto& line : frame.scene.splines) all.insert(all.end(), line.begin(), line.end());
  for (const GeneratorFrame& g : frame.generators) {
    std::vector<Polyline> lines;
    OutputPolylines(g.output, lines);
    for (const auto& l : lines) all.insert(all.end(), l.points.begin(), l.points.end());
    for (const GuideMark& m : g.guides) {
      all.push_back(m.a);
      if (m.kind == GuideMark::Kind::Line) all.push_back(m.b);
    }
    outputs.emplace_back(&g, std::move(lines));
  }
  const double inf = std::numeric_limits<double>::infinity();
  Vector lo(inf), hi(-inf);
  for (const Vector& p : all) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    lo = Vector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  if (!(lo.x <= hi.x)) lo = hi = Vector();
  const Camera cam = MakeCamera(view, lo, hi);

  // Fit the projected bounds into the drawing area left of the legend.
  double minX = inf, minY = inf, maxX = -inf, maxY = -inf;
  for (const Vector& p : all) {
    double x = 0, y = 0;
    if (!std::isfinite(p.x) || !cam.Project(p, x, y)) continue;
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  if (!(minX <= maxX)) minX = maxX = minY = maxY = 0.0;
  const double areaW = kWidth - kLegendWidth - 2 * kMargin, areaH = kHeight - 2 * kMargin;
  const double spanX = std::max(maxX - minX, 1e-9), spanY = std::max(maxY - minY, 1e-9);
  double scale = std::min(areaW / spanX, areaH / spanY);
  if (maxX - minX < 1e-9 && maxY - minY < 1e-9) scale = 1.0;
  Drawing d{cr, cam, scale, kMargin + areaW * 0.5 - (minX + maxX) * 0.5 * scale,
            kMargin + areaH * 0.5 + (minY + maxY) * 0.5 * scale};

  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);

  cairo_set_line_width(cr, 0.8);
  SetColor(cr, kWireColor);
  for (const auto& poly : frame.scene.polygons) d.Polyline(poly, true);

  cairo_set_line_width(cr, 1.2);
  SetColor(cr, kSceneSplineColor);
  cairo_set_dash(cr, std::array<double, 2>{5.0, 3.0}.data(), 2, 0.0);
  for (const auto& line : frame.scene.splines) d.Polyline(line, false);
  cairo_set_dash(cr, nullptr, 0, 0.0);

  cairo_set_line_width(cr, 2.0);
  for (const auto& [g, lines] : outputs)
    for (const Polyline& l : lines) {
      SetColor(cr, l.color);
      d.Polyline(l.points, false);
      // The first point of each segment gets a dot, so that the start of a path can be seen.
      double x = 0, y = 0;
      if (!l.points.empty() && d.ToPixel(l.points.front(), x, y)) {
        cairo_arc(cr, x, y, 3.0, 0, 2 * PI);
        cairo_fill(cr);
      }
    }

  cairo_set_line_width(cr, 1.5);
  for (const auto& [g, lines] : outputs)
    for (const GuideMark& m : g->guides) {
      SetColor(cr, m.color);
      double x = 0, y = 0;
      if (m.kind == GuideMark::Kind::Line) {
        d.Polyline({m.a, m.b}, false);
      } else if (d.ToPixel(m.a, x, y)) {
        cairo_rectangle(cr, x - 2.5, y - 2.5, 5.0, 5.0);
        cairo_fill(cr);
      }
    }

  // Legend.
  const double lx = kWidth - kLegendWidth + 10, lw = kLegendWidth - 30;
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  std::vector<std::pair<std::string, std::function<void(double, double)>>> rows;
  auto swatchLine = [cr](const Vector& c, double width, bool dashed) {
    return [cr, c, width, dashed](double x, double y) {
      SetColor(cr, c);
      cairo_set_line_width(cr, width);
      if (dashed) cairo_set_dash(cr, std::array<double, 2>{5.0, 3.0}.data(), 2, 0.0);
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x + 24, y);
      cairo_stroke(cr);
      cairo_set_dash(cr, nullptr, 0, 0.0);
    };
  };
  if (!frame.scene.polygons.empty()) rows.emplace_back("source polygons (wireframe)", swatchLine(kWireColor, 1.0, false));
  if (!frame.scene.splines.empty()) rows.emplace_back("scene splines", swatchLine(kSceneSplineColor, 1.2, true));
  bool handles = false, guideLines = false;
  Vector handleColor, lineColor;
  for (const auto& [g, lines] : outputs) {
    Int32 segments = static_cast<Int32>(lines.size());
    Vector c = lines.empty() ? DefaultSplineColor() : lines.front().color;
    const Int32 points = CountOutputPoints(g->output);
    rows.emplace_back("\"" + g->name + "\": " + std::to_string(segments) + (segments == 1 ? " path, " : " paths, ") +
                          std::to_string(points) + (points == 1 ? " point" : " points"),
                      swatchLine(c, 2.0, false));
    for (const GuideMark& m : g->guides) {
      bool& seen = m.kind == GuideMark::Kind::Line ? guideLines : handles;
      if (!seen) (m.kind == GuideMark::Kind::Line ? lineColor : handleColor) = m.color;
      seen = true;
    }
  }
  if (handles)
    rows.emplace_back("guide points (Draw)", [cr, handleColor](double x, double y) {
      SetColor(cr, handleColor);
      cairo_rectangle(cr, x + 9.5, y - 2.5, 5.0, 5.0);
      cairo_fill(cr);
    });
  if (guideLines) rows.emplace_back("guide lines (Draw)", swatchLine(lineColor, 1.5, false));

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
  for (const auto& [text, swatch] : rows) {
    swatch(lx, y - 4);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_move_to(cr, lx + 32, y);
    cairo_show_text(cr, text.c_str());
    y += rowH;
  }
}
}  // namespace

bool DrawFrame(const FrameResult& frame, ViewKind view, Picture& picture, std::string& error) {
  picture = Picture();
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(image);
  Paint(cr, frame, view);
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
  Paint(cr, frame, view);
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

void ReleaseDrawingCaches() {
  // Font caches of the drawing library and the font configuration it loaded, held until the process ends.
  cairo_debug_reset_static_data();
  FcFini();
}
