#include "run_output.h"

#include <algorithm>
#include <functional>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>

#include "message_text.h"
#include "run_picture.h"

namespace {
using json = nlohmann::json;

// The document is printed piece by piece, pretty printed as one JSON value with arrays of plain values on one line
// (a spline's points read one per line). Only scalars pass through the JSON library: a JSON array or object takes
// several times the memory of the values themselves, and letting one go allocates, which must not fail.
std::string Num(double v) { return json(v).dump(); }
// Text from outside (names, console lines that may hold paths) can be any bytes: a byte that is no UTF-8 is written
// as U+FFFD, the replacement character, so that the document stays valid JSON.
std::string Str(const std::string& s) { return json(s).dump(-1, ' ', false, json::error_handler_t::replace); }
std::string Vec(const Vector& v) { return "[" + Num(v.x) + "," + Num(v.y) + "," + Num(v.z) + "]"; }
std::string Pad(int indent) { return std::string(static_cast<size_t>(indent), ' '); }

// A key and its value in an object whose keys stand at the given depth; every pair but the last ends in a comma.
void Key(std::ostream& out, int indent, const char* key) { out << Pad(indent) << "\"" << key << "\": "; }

void PrintShape(const OutputShape& s, int indent, std::ostream& out) {
  const int inner = indent + 1;
  auto children = [&]() {
    bool flat = true;
    for (const OutputShape& c : s.children) flat = flat && c.kind == OutputShape::Kind::None;
    Key(out, inner, "children");
    if (flat) {  // no child output: the list is printed on one line
      out << "[";
      for (size_t i = 0; i < s.children.size(); ++i) out << (i > 0 ? ",null" : "null");
      out << "]";
    } else {
      out << "[\n";
      for (size_t i = 0; i < s.children.size(); ++i) {
        out << Pad(inner + 1);
        PrintShape(s.children[i], inner + 1, out);
        out << (i + 1 < s.children.size() ? ",\n" : "\n");
      }
      out << Pad(inner) << "]";
    }
    out << "\n" << Pad(indent) << "}";
  };
  switch (s.kind) {
    case OutputShape::Kind::None: out << "null"; return;
    case OutputShape::Kind::Spline: {
      out << "{\n";
      Key(out, inner, "type");
      out << "\"spline\",\n";
      Key(out, inner, "points");
      if (s.points.empty()) {
        out << "[]";
      } else {
        out << "[\n";
        const std::string point = Pad(inner + 1);
        for (size_t i = 0; i < s.points.size(); ++i)
          out << point << Vec(s.points[i]) << (i + 1 < s.points.size() ? ",\n" : "\n");
        out << Pad(inner) << "]";
      }
      out << ",\n";
      Key(out, inner, "segments");
      out << "[";
      for (size_t i = 0; i < s.segments.size(); ++i) out << (i > 0 ? "," : "") << s.segments[i];
      out << "],\n";
      Key(out, inner, "closed");
      out << (s.closed ? "true" : "false") << ",\n";
      Key(out, inner, "color");
      out << Vec(s.color) << "\n" << Pad(indent) << "}";
      return;
    }
    case OutputShape::Kind::Null:
      out << "{\n";
      Key(out, inner, "type");
      out << "\"null\",\n";
      children();
      return;
    case OutputShape::Kind::Other:
      out << "{\n";
      Key(out, inner, "type");
      out << "\"object\",\n";
      Key(out, inner, "typeId");
      out << s.type << ",\n";
      children();
      return;
  }
}

// One element of the frame list, at the list's element depth.
void PrintFrame(const FrameResult& f, std::ostream& out) {
  constexpr int kIndent = 2, kInner = kIndent + 1, kGenerator = kInner + 1, kKey = kGenerator + 1;
  out << "{\n";
  Key(out, kInner, "frame");
  out << f.frame << ",\n";
  Key(out, kInner, "generators");
  if (f.generators.empty()) {
    out << "[]";
  } else {
    out << "[\n";
    for (size_t i = 0; i < f.generators.size(); ++i) {
      const GeneratorFrame& g = f.generators[i];
      out << Pad(kGenerator) << "{\n";
      Key(out, kKey, "name");
      out << Str(g.name) << ",\n";
      Key(out, kKey, "matrix");
      out << "{\n";
      const std::pair<const char*, const Vector*> axes[] = {{"offset", &g.mg.off}, {"x", &g.mg.v1}, {"y", &g.mg.v2},
                                                            {"z", &g.mg.v3}};
      for (const auto& [name, v] : axes) {
        Key(out, kKey + 1, name);
        out << Vec(*v) << (v != &g.mg.v3 ? ",\n" : "\n");
      }
      out << Pad(kKey) << "},\n";
      Key(out, kKey, "output");
      PrintShape(g.output, kKey, out);
      out << "\n" << Pad(kGenerator) << "}" << (i + 1 < f.generators.size() ? ",\n" : "\n");
    }
    out << Pad(kInner) << "]";
  }
  out << "\n" << Pad(kIndent) << "}";
}

// Calls visit(spline, first, count) for every segment with points of every spline of an output and its children,
// in order: the segment's points are spline.points[first, first + count), in the spline's own space.
void ForEachSegment(const OutputShape& s, const std::function<void(const OutputShape&, size_t, size_t)>& visit) {
  if (s.kind == OutputShape::Kind::Spline) {
    const size_t size = s.points.size();
    if (s.segments.empty() && size > 0) visit(s, 0, size);
    size_t at = 0;
    for (Int32 c : s.segments) {
      const size_t count = c > 0 ? std::min(static_cast<size_t>(c), size - at) : 0;
      if (count > 0) visit(s, at, count);
      at += count;
    }
  }
  for (const OutputShape& c : s.children) ForEachSegment(c, visit);
}

// Whether a segment of the spline repeats its first point at its end: a closed one of more than two points.
bool Closes(const OutputShape& spline, size_t count) { return spline.closed && count > 2; }
}  // namespace

void OutputPolylines(const OutputShape& s, std::vector<Polyline>& out) {
  ForEachSegment(s, [&](const OutputShape& spline, size_t first, size_t count) {
    Polyline line;
    // A spline whose colour record is off is drawn in the host's default spline colour.
    line.color = spline.useColor == 0 ? DefaultSplineColor() : spline.color;
    for (size_t k = first; k < first + count; ++k) line.points.push_back(spline.mg * spline.points[k]);
    if (Closes(spline, count)) line.points.push_back(line.points.front());
    out.push_back(std::move(line));
  });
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
  out_ << (frames_ == 0 ? "{\n \"frames\": []" : "\n ]") << ",\n \"console\": [";
  for (size_t i = 0; i < console.size(); ++i) out_ << (i > 0 ? "," : "") << Str(console[i]);
  out_ << "]\n}\n";
}

std::string FramesToJson(const std::vector<std::string>& console, const std::vector<FrameResult>& frames) {
  std::ostringstream out;
  JsonDocumentWriter writer(out);
  for (const FrameResult& f : frames) writer.Frame(f);
  writer.Finish(console);
  // A string stream fails only when its text cannot grow.
  if (!out) throw std::bad_alloc();
  return out.str();
}

void WriteObj(const GeneratorFrame& generator, Int32 frame, std::ostream& out) {
  out.precision(17);
  // The name is scene text: escaped and cut, so that it cannot break out of its comment line.
  out << "# vantorel-host: output splines of " << QuoteForMessage(generator.name, 4 * kMessageExcerpt) << " at frame "
      << frame << ", world space, one polyline per segment\n";
  size_t next = 1, index = 0;
  ForEachSegment(generator.output, [&](const OutputShape& spline, size_t first, size_t count) {
    auto vertex = [&](size_t k) {
      const Vector p = spline.mg * spline.points[k];
      out << "v " << p.x << " " << p.y << " " << p.z << "\n";
    };
    out << "o segment_" << index++ << "\n";
    for (size_t k = first; k < first + count; ++k) vertex(k);
    const bool closes = Closes(spline, count);
    if (closes) vertex(first);
    const size_t vertices = count + (closes ? 1 : 0);
    if (vertices >= 2) {
      out << "l";
      for (size_t k = 0; k < vertices; ++k) out << " " << next + k;
      out << "\n";
    }
    next += vertices;
  });
}

std::string GeneratorToObj(const GeneratorFrame& generator, Int32 frame) {
  std::ostringstream out;
  WriteObj(generator, frame, out);
  if (!out) throw std::bad_alloc();
  return out.str();
}
