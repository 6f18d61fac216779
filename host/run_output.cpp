#include "run_output.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "run_picture.h"

namespace {
using json = nlohmann::ordered_json;

// Pretty printing that keeps arrays of plain values on one line: a spline's points read one per line.
void Print(const json& v, int indent, std::string& out) {
  const std::string pad(static_cast<size_t>(indent), ' ');
  const std::string inner(static_cast<size_t>(indent + 1), ' ');
  if (v.is_object()) {
    if (v.empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    size_t i = 0;
    for (auto it = v.begin(); it != v.end(); ++it, ++i) {
      out += inner + json(it.key()).dump() + ": ";
      Print(it.value(), indent + 1, out);
      out += i + 1 < v.size() ? ",\n" : "\n";
    }
    out += pad + "}";
  } else if (v.is_array()) {
    bool flat = true;
    for (const json& e : v) flat = flat && !e.is_structured();
    if (flat || v.empty()) {
      out += v.dump();
      return;
    }
    out += "[\n";
    for (size_t i = 0; i < v.size(); ++i) {
      out += inner;
      Print(v[i], indent + 1, out);
      out += i + 1 < v.size() ? ",\n" : "\n";
    }
    out += pad + "]";
  } else {
    out += v.dump();
  }
}

json Vec(const Vector& v) { return json::array({v.x, v.y, v.z}); }

json Shape(const OutputShape& s) {
  switch (s.kind) {
    case OutputShape::Kind::None: return nullptr;
    case OutputShape::Kind::Spline: {
      json points = json::array();
      for (const Vector& p : s.points) points.push_back(Vec(p));
      return json{{"type", "spline"}, {"points", points}, {"segments", s.segments}, {"closed", s.closed},
                  {"color", Vec(s.color)}};
    }
    case OutputShape::Kind::Null:
    case OutputShape::Kind::Other: {
      json children = json::array();
      for (const OutputShape& c : s.children) children.push_back(Shape(c));
      if (s.kind == OutputShape::Kind::Null) return json{{"type", "null"}, {"children", children}};
      return json{{"type", "object"}, {"typeId", s.type}, {"children", children}};
    }
  }
  return nullptr;
}

}  // namespace

void OutputPolylines(const OutputShape& s, std::vector<Polyline>& out) {
  if (s.kind == OutputShape::Kind::Spline) {
    std::vector<Int32> counts = s.segments;
    if (counts.empty() && !s.points.empty()) counts.push_back(static_cast<Int32>(s.points.size()));
    size_t at = 0;
    for (Int32 c : counts) {
      Polyline line;
      // A spline whose colour record is off is drawn in the host's default spline colour.
      line.color = s.useColor == 0 ? DefaultSplineColor() : s.color;
      for (Int32 k = 0; k < c && at < s.points.size(); ++k) line.points.push_back(s.mg * s.points[at++]);
      if (s.closed && line.points.size() > 2) line.points.push_back(line.points.front());
      if (!line.points.empty()) out.push_back(std::move(line));
    }
  }
  for (const OutputShape& c : s.children) OutputPolylines(c, out);
}

Int32 CountOutputPoints(const OutputShape& s) {
  Int32 n = static_cast<Int32>(s.points.size());
  for (const OutputShape& c : s.children) n += CountOutputPoints(c);
  return n;
}

std::string FramesToJson(const std::vector<std::string>& console, const std::vector<FrameResult>& frames) {
  json root;
  root["console"] = console;
  json list = json::array();
  for (const FrameResult& f : frames) {
    json gens = json::array();
    for (const GeneratorFrame& g : f.generators) {
      gens.push_back(json{{"name", g.name},
                          {"matrix", {{"offset", Vec(g.mg.off)}, {"x", Vec(g.mg.v1)}, {"y", Vec(g.mg.v2)}, {"z", Vec(g.mg.v3)}}},
                          {"output", Shape(g.output)}});
    }
    list.push_back(json{{"frame", f.frame}, {"generators", gens}});
  }
  root["frames"] = list;
  std::string out;
  Print(root, 0, out);
  return out + "\n";
}

std::string GeneratorToObj(const GeneratorFrame& generator, Int32 frame) {
  std::ostringstream out;
  out.precision(17);
  out << "# vantorel-host: output splines of \"" << generator.name << "\" at frame " << frame
      << ", world space, one polyline per segment\n";
  std::vector<Polyline> lines;
  OutputPolylines(generator.output, lines);
  size_t next = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    out << "o segment_" << i << "\n";
    for (const Vector& p : lines[i].points) out << "v " << p.x << " " << p.y << " " << p.z << "\n";
    if (lines[i].points.size() >= 2) {
      out << "l";
      for (size_t k = 0; k < lines[i].points.size(); ++k) out << " " << next + k;
      out << "\n";
    }
    next += lines[i].points.size();
  }
  return out.str();
}
