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

std::string Pad(int indent) { return std::string(static_cast<size_t>(indent), ' '); }

// An output object as Print prints its JSON, written piece by piece: a spline's points go out one by one instead
// of as one JSON value, which would take several times the memory of the points themselves.
void PrintShape(const OutputShape& s, int indent, std::ostream& out) {
  const std::string inner = Pad(indent + 1);
  auto children = [&]() {
    bool flat = true;
    for (const OutputShape& c : s.children) flat = flat && c.kind == OutputShape::Kind::None;
    out << inner << "\"children\": ";
    if (flat) {  // no child output: the list is printed on one line
      out << "[";
      for (size_t i = 0; i < s.children.size(); ++i) out << (i > 0 ? ",null" : "null");
      out << "]";
    } else {
      out << "[\n";
      for (size_t i = 0; i < s.children.size(); ++i) {
        out << Pad(indent + 2);
        PrintShape(s.children[i], indent + 2, out);
        out << (i + 1 < s.children.size() ? ",\n" : "\n");
      }
      out << inner << "]";
    }
    out << "\n" << Pad(indent) << "}";
  };
  switch (s.kind) {
    case OutputShape::Kind::None: out << "null"; return;
    case OutputShape::Kind::Spline: {
      out << "{\n" << inner << "\"type\": \"spline\",\n" << inner << "\"points\": ";
      if (s.points.empty()) {
        out << "[]";
      } else {
        out << "[\n";
        const std::string point = Pad(indent + 2);
        for (size_t i = 0; i < s.points.size(); ++i)
          out << point << Vec(s.points[i]).dump() << (i + 1 < s.points.size() ? ",\n" : "\n");
        out << inner << "]";
      }
      out << ",\n" << inner << "\"segments\": " << json(s.segments).dump() << ",\n" << inner
          << "\"closed\": " << json(s.closed).dump() << ",\n" << inner << "\"color\": " << Vec(s.color).dump()
          << "\n" << Pad(indent) << "}";
      return;
    }
    case OutputShape::Kind::Null:
      out << "{\n" << inner << "\"type\": \"null\",\n";
      children();
      return;
    case OutputShape::Kind::Other:
      out << "{\n" << inner << "\"type\": \"object\",\n" << inner << "\"typeId\": " << json(s.type).dump()
          << ",\n";
      children();
      return;
  }
}

// One element of the frame list, at the list's element depth.
void PrintFrame(const FrameResult& f, std::ostream& out) {
  constexpr int kIndent = 2;
  const std::string inner = Pad(kIndent + 1);
  out << "{\n" << inner << "\"frame\": " << json(f.frame).dump() << ",\n" << inner << "\"generators\": ";
  if (f.generators.empty()) {
    out << "[]";
  } else {
    out << "[\n";
    std::string text;
    for (size_t i = 0; i < f.generators.size(); ++i) {
      const GeneratorFrame& g = f.generators[i];
      const std::string gen = Pad(kIndent + 3);
      text.clear();
      Print(json{{"offset", Vec(g.mg.off)}, {"x", Vec(g.mg.v1)}, {"y", Vec(g.mg.v2)}, {"z", Vec(g.mg.v3)}},
            kIndent + 3, text);
      out << Pad(kIndent + 2) << "{\n" << gen << "\"name\": " << json(g.name).dump() << ",\n" << gen
          << "\"matrix\": " << text << ",\n" << gen << "\"output\": ";
      PrintShape(g.output, kIndent + 3, out);
      out << "\n" << Pad(kIndent + 2) << "}" << (i + 1 < f.generators.size() ? ",\n" : "\n");
    }
    out << inner << "]";
  }
  out << "\n" << Pad(kIndent) << "}";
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

void JsonDocumentWriter::Frame(const FrameResult& frame) {
  out_ << (frames_++ == 0 ? "{\n \"frames\": [\n  " : ",\n  ");
  PrintFrame(frame, out_);
}

void JsonDocumentWriter::Finish(const std::vector<std::string>& console) {
  out_ << (frames_ == 0 ? "{\n \"frames\": []" : "\n ]") << ",\n \"console\": ";
  std::string text;
  Print(json(console), 1, text);
  out_ << text << "\n}\n";
}

std::string FramesToJson(const std::vector<std::string>& console, const std::vector<FrameResult>& frames) {
  std::ostringstream out;
  JsonDocumentWriter writer(out);
  for (const FrameResult& f : frames) writer.Frame(f);
  writer.Finish(console);
  return out.str();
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
