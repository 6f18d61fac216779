/*
 * Reads a scene description from JSON text into a SceneDescription and turns every problem into a
 * single message line. ReadSceneFile loads the file under kind and size limits through
 * ReadWholeFile, then ParseSceneText runs three stages in order. SyntaxCheck first walks the raw
 * text as SAX events, so syntax faults get a line and column, duplicate keys are refused and deep
 * nesting is stopped before a tree is built. The text is then parsed into a json tree, and Reader
 * validates it field by field, building SceneObject trees recursively, claiming every object and
 * tag name in one map, loading OBJ meshes against a shared byte budget and finally checking that
 * parameter links resolve. Reader reports faults by throwing SceneFault, which ParseSceneText
 * catches; values quoted in messages are cut short by Short, AppendString and Chain.
 */
#include "scene_format.h"

#include <tiny_obj_loader.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "c4d_primitives.h"
#include "file_kind.h"
#include "message_text.h"

namespace {
using json = nlohmann::ordered_json;

// Segment counts above this would make meshes no one can look at; they are refused as input faults.
constexpr Int64 kMaxSegments = 1000;
// Object trees deeper than this are refused: the reader and the host walk trees recursively.
constexpr int kMaxDepth = 500;
// JSON values nested deeper than this are refused before the file is read into memory. An object at depth d
// lies 2d + 1 values deep (the top level, "objects", then "children" and the object per level), and nothing
// inside an object goes more than 4 deeper (clones[i].matrix.offset), so no valid scene reaches this.
constexpr size_t kMaxJsonDepth = 2 * kMaxDepth + 10;
constexpr size_t kExcerpt = kMessageExcerpt;

// A fault in the scene; carries the place and what is wrong. Caught at the entry points.
struct SceneFault {
  // ParseSceneText joins these as "file: place: what", so place names the object, tag, clone or
  // field, and what carries the rest.
  std::string place;
  std::string what;
};

std::string Quote(const std::string& s) { return QuoteForMessage(s); }

// Appends the JSON text of the longest start of text (cut between UTF-8 characters) that takes at most `room`
// bytes between its quotes, once escaped: control bytes take six bytes each. A cut string ends in "..." inside its
// quotes; the answer is then false.
bool AppendString(const std::string& text, std::string& out, size_t room) {
  // Each byte takes at least one byte once escaped, so no more than `room` bytes can ever fit, and
  // the search starts there and only shrinks.
  size_t keep = std::min(text.size(), room);
  for (;;) {
    while (keep > 0 && keep < text.size() && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    // The replace handler turns invalid UTF-8 into replacement characters instead of throwing, and
    // ensure_ascii is off, so ordinary non-ASCII text keeps its own bytes.
    const std::string dumped = json(text.substr(0, keep)).dump(-1, ' ', false, json::error_handler_t::replace);
    // The 2 is for the surrounding quotes. At keep 0 the loop stops whatever the size, and a
    // non-empty text then comes out as "...".
    if (dumped.size() <= room + 2 || keep == 0) {
      if (keep == text.size()) {
        out += dumped;
        return true;
      }
      // Drops the closing quote and writes "..." followed by a new closing quote. For example,
      // "abcdefghij" with room 4 dumps as "abcd" (6 bytes, which fits) and is appended as
      // "abcd...".
      out += dumped.substr(0, dumped.size() - 1) + "...\"";
      return false;
    }
    // Removing k bytes shortens the dump by at most 6k, so cutting overshoot / 6 never removes
    // more than the overshoot calls for. At least 1 is removed so the loop always advances. For
    // example, 20 control bytes with room 10: keep 10 dumps to 62 bytes, an overshoot of 50, so 8
    // are cut; keep 2 dumps to 14, so 1 is cut; keep 1 dumps to 8, which fits.
    keep -= std::min(keep, std::max<size_t>(1, (dumped.size() - room - 2) / 6));
  }
}

// Appends the JSON text of v until out holds about `most` bytes; false once it stopped short. Each level writes
// at least one byte, so the recursion ends within `most` levels however deep v is.
bool AppendShort(const json& v, std::string& out, size_t most) {
  // Once the limit is reached nothing more is written, and the false return makes Short add the
  // trailing "...".
  if (out.size() >= most) return false;
  // A string gets exactly the room that is left, so a long string is cut inside its quotes rather
  // than dropped.
  if (v.is_string()) return AppendString(v.get_ref<const std::string&>(), out, most - out.size());
  if (!v.is_array() && !v.is_object()) {
    // Numbers, booleans and null are written whole even if they pass the limit slightly, which is
    // why the limit is only "about" `most`.
    out += v.dump();
    return true;
  }
  out += v.is_array() ? '[' : '{';
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!first) out += ',';
    first = false;
    // Checked before each element, so a long array or object stops partway. The comma already
    // written stays, and Short's "..." follows it, e.g. [1,2,...
    if (out.size() >= most) return false;
    if (v.is_object()) {
      // Keys go through AppendString too, so a huge key is cut like any string value.
      if (!AppendString(it.key(), out, most - out.size())) return false;
      out += ":";
    }
    // Nested values share the one total limit `most` rather than getting a budget per level.
    if (!AppendShort(it.value(), out, most)) return false;
  }
  out += v.is_array() ? ']' : '}';
  return true;
}

// The JSON text of a value for a message: whole when short, else its start and "..." (once: a string that was
// cut already ends in it).
std::string Short(const json& v) {
  std::string out;
  // AppendString ends a cut string with this, and it must not get a second "...". For example, a
  // long string gives "abc..." while a long array gives [1,2,...
  const std::string cutString = "...\"";
  if (!AppendShort(v, out, kExcerpt) &&
      (out.size() < cutString.size() || out.compare(out.size() - cutString.size(), cutString.size(), cutString) != 0))
    out += "...";
  return out;
}

// A place given by the chain of pieces that lead to it ("objects[0]", ".children[2]", ...): the whole chain
// when it is short, else its head, " ... " and its tail, so that messages stay short however deep the place.
std::string Chain(const std::vector<std::string>& pieces, size_t head, size_t tail) {
  std::string out;
  // With head 1 and tail 2, up to 5 pieces are joined whole, since cutting would save little. For
  // 6 pieces objects[0] .children[1] ... .children[5] the result is "objects[0] ...
  // children[4].children[5]".
  if (pieces.size() <= head + tail + 2) {
    for (const std::string& p : pieces) out += p;
    return out;
  }
  for (size_t i = 0; i < head; ++i) out += pieces[i];
  out += " ... ";
  for (size_t i = pieces.size() - tail; i < pieces.size(); ++i)
    out += i == pieces.size() - tail && !pieces[i].empty() && pieces[i][0] == '.' ? pieces[i].substr(1) : pieces[i];
  return out;
}

class Reader {
 public:
  // baseDir is the directory of the scene file; relative OBJ paths are resolved against it.
  Reader(std::string file, std::string baseDir) : file_(std::move(file)), baseDir_(std::move(baseDir)) {}

  // The "document" block is optional. The fps and frame-range checks run only when it is given,
  // and they also check whichever of its fields keep their SceneDescription defaults.
  void Document(const json& root, SceneDescription& scene) {
    if (!root.is_object()) throw SceneFault{"top level", "expected an object with \"document\" and \"objects\""};
    Allow(root, {"document", "objects"}, "top level");
    if (root.contains("document")) {
      const json& d = root["document"];
      const std::string place = "document";
      if (!d.is_object()) throw SceneFault{place, "expected an object"};
      Allow(d, {"fps", "minFrame", "maxFrame"}, place);
      if (d.contains("fps")) scene.fps = Int(d["fps"], place, "fps");
      if (d.contains("minFrame")) scene.minFrame = Int(d["minFrame"], place, "minFrame");
      if (d.contains("maxFrame")) scene.maxFrame = Int(d["maxFrame"], place, "maxFrame");
      // Checked after all three fields are read, so the frame order is compared using the final
      // values whichever fields were given.
      if (scene.fps < 1 || scene.fps > 1000) throw SceneFault{place, "field \"fps\": expected 1 to 1000, got " + std::to_string(scene.fps)};
      if (scene.minFrame > scene.maxFrame)
        throw SceneFault{place, "\"minFrame\" " + std::to_string(scene.minFrame) + " lies after \"maxFrame\" " +
                                    std::to_string(scene.maxFrame)};
    }
    if (!root.contains("objects")) throw SceneFault{"top level", "missing field \"objects\""};
    const json& objects = root["objects"];
    if (!objects.is_array()) throw SceneFault{"top level", "field \"objects\": expected an array of objects"};
    for (size_t i = 0; i < objects.size(); ++i) {
      // trail_ starts afresh for each top-level object; Object extends it with ".children[j]" per
      // level and uses it to name places.
      trail_ = {"objects[" + std::to_string(i) + "]"};
      scene.objects.push_back(Object(objects[i]));
    }
    // Runs only after every object has been read, because a parameter may name an object or tag
    // that appears later in the file; names_ is complete only at this point.
    CheckLinks(scene.objects);
  }

 private:
  // ---- values -------------------------------------------------------------------------------------------
  static std::string Field(const std::string& key) { return "field " + Quote(key); }

  // Refuses any key outside the list but requires none of them; callers check required keys
  // themselves.
  static void Allow(const json& obj, std::initializer_list<const char*> keys, const std::string& place) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool known = false;
      for (const char* k : keys) known = known || it.key() == k;
      if (!known) throw SceneFault{place, "unknown field " + Quote(it.key())};
    }
  }

  // JSON integers pass is_number too and are converted to Float here.
  static Float Number(const json& v, const std::string& place, const std::string& key) {
    if (!v.is_number()) throw SceneFault{place, Field(key) + ": expected a number, got " + Short(v)};
    return v.get<Float>();
  }

  static Int32 Int(const json& v, const std::string& place, const std::string& key) {
    return IntLabelled(v, place, Field(key));
  }

  // label names what holds the value: 'field "x"' or 'parameter "x"'.
  static Int32 IntLabelled(const json& v, const std::string& place, const std::string& label) {
    Int64 i = 0;
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      // Clamped rather than cast, so an unsigned value above the Int64 range cannot wrap negative
      // and still reaches the range check below.
      i = u > static_cast<std::uint64_t>(std::numeric_limits<Int64>::max()) ? std::numeric_limits<Int64>::max()
                                                                            : static_cast<Int64>(u);
    } else if (v.is_number_integer()) {
      i = v.get<Int64>();
    } else if (v.is_number_float() && std::floor(v.get<Float>()) == v.get<Float>() && std::fabs(v.get<Float>()) < 9.0e15) {
      i = static_cast<Int64>(v.get<Float>());
    } else {
      throw SceneFault{place, label + ": expected an integer, got " + Short(v)};
    }
    if (i < std::numeric_limits<Int32>::min() || i > std::numeric_limits<Int32>::max())
      throw SceneFault{place, label + ": " + Short(v) + " does not fit a 32-bit integer"};
    return static_cast<Int32>(i);
  }

  static Bool Boolean(const json& v, const std::string& place, const std::string& key) {
    if (!v.is_boolean()) throw SceneFault{place, Field(key) + ": expected true or false, got " + Short(v)};
    return v.get<bool>();
  }

  static std::string Text(const json& v, const std::string& place, const std::string& key) {
    if (!v.is_string()) throw SceneFault{place, Field(key) + ": expected a string, got " + Short(v)};
    return v.get<std::string>();
  }

  static Vector Vec(const json& v, const std::string& place, const std::string& key) {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
      throw SceneFault{place, Field(key) + ": expected an array of 3 numbers, got " + Short(v)};
    return Vector(v[0].get<Float>(), v[1].get<Float>(), v[2].get<Float>());
  }

  // The lower bound is chosen by the caller: 3 for sphere segments and 1 for the others. The upper
  // bound is always kMaxSegments.
  static Int32 Segments(const json& v, const std::string& place, const std::string& key, Int32 minimum) {
    const Int32 n = Int(v, place, key);
    if (n < minimum || n > kMaxSegments)
      throw SceneFault{place, Field(key) + ": expected " + std::to_string(minimum) + " to " +
                                  std::to_string(kMaxSegments) + " segments, got " + std::to_string(n)};
    return n;
  }

  static Float Positive(const json& v, const std::string& place, const std::string& key) {
    const Float f = Number(v, place, key);
    // Written as !(f > 0.0), so any value that does not compare above zero is refused, including 0
    // and negatives.
    if (!(f > 0.0)) throw SceneFault{place, Field(key) + ": expected a number above 0, got " + Short(v)};
    return f;
  }

  // Placement: either position / rotation (heading, pitch, bank in degrees) / scale, or a matrix.
  static Matrix Placement(const json& o, const std::string& place) {
    // The matrix form and the parts form exclude each other. Parts that are left out default to no
    // move, no rotation and unit scale.
    const bool parts = o.contains("position") || o.contains("rotation") || o.contains("scale");
    if (o.contains("matrix")) {
      if (parts) throw SceneFault{place, "give either \"matrix\" or \"position\"/\"rotation\"/\"scale\", not both"};
      return MatrixValue(o["matrix"], place, "matrix");
    }
    Vector pos, hpb, scale(1.0);
    if (o.contains("position")) pos = Vec(o["position"], place, "position");
    if (o.contains("rotation")) hpb = Vec(o["rotation"], place, "rotation");
    if (o.contains("scale")) scale = Vec(o["scale"], place, "scale");
    // The product applies scale first, then rotation, then the move. Rotation components are
    // heading, pitch and bank in degrees, converted one by one.
    return MatrixMove(pos) * HPBToMatrix(Vector(DegToRad(hpb.x), DegToRad(hpb.y), DegToRad(hpb.z))) *
           MatrixScale(scale);
  }

  static Matrix MatrixValue(const json& m, const std::string& place, const std::string& key) {
    if (!m.is_object())
      throw SceneFault{place, Field(key) + ": expected an object with \"offset\", \"x\", \"y\" and \"z\""};
    // Nests the field into the place used by messages, e.g. object "a" (objects[0]) field
    // "matrix", so a bad "x" axis is reported inside it.
    const std::string inner = place + " " + Field(key);
    Allow(m, {"offset", "x", "y", "z"}, inner);
    // Axes or offset that are not given keep the values of a default-constructed Matrix.
    Matrix r;
    if (m.contains("offset")) r.off = Vec(m["offset"], inner, "offset");
    if (m.contains("x")) r.v1 = Vec(m["x"], inner, "x");
    if (m.contains("y")) r.v2 = Vec(m["y"], inner, "y");
    if (m.contains("z")) r.v3 = Vec(m["z"], inner, "z");
    return r;
  }

  // ---- objects ------------------------------------------------------------------------------------------
  // The object at the end of trail_, which names it from the top: objects[i], then .children[j] per level.
  SceneObject Object(const json& o) {
    // trail_ holds one piece per level, so a top-level object has depth 1 and each child level
    // adds 1.
    const int depth = static_cast<int>(trail_.size());
    std::string where = Chain(trail_, 1, 2);
    // Chain(trail_, 1, 2) cuts chains longer than 5 pieces, so the depth is added exactly when the
    // middle has been dropped.
    if (depth > 5) where += ", depth " + std::to_string(depth);  // the chain above was cut
    SceneObject so;
    so.place = where;
    // The reader recurses once per level, so the nesting is capped here as well as in SyntaxCheck.
    if (depth > kMaxDepth) throw SceneFault{where, "objects are nested more than " + std::to_string(kMaxDepth) + " deep"};
    if (!o.is_object()) throw SceneFault{where, "expected an object, got " + Short(o)};
    if (!o.contains("name")) throw SceneFault{where, "missing field \"name\""};
    so.name = Text(o["name"], where, "name");
    if (so.name.empty()) throw SceneFault{where, "field \"name\": must not be empty"};
    // From here on messages name the object, e.g. object "arm" (objects[0].children[1]).
    const std::string place = "object " + Quote(so.name) + " (" + where + ")";
    so.place = place;
    // Claimed before the children and tags are read, so a later duplicate is reported at its own
    // place together with the place of the first owner.
    Claim(so.name, place);
    if (!o.contains("type")) throw SceneFault{place, "missing field \"type\""};
    so.type = Text(o["type"], place, "type");

    // Fields allowed per type, on top of kCommon. "editable" is listed only for cube, sphere and
    // plane, so the common read of "editable" below can only take effect for those types.
    static const std::map<std::string, std::vector<const char*>> kFields = {
        {"null", {}},
        {"polygon", {"points", "polygons", "obj"}},
        {"cube", {"size", "segments", "editable"}},
        {"sphere", {"radius", "segments", "editable"}},
        {"plane", {"width", "height", "segments", "editable"}},
        {"spline", {"points", "segments", "closed"}},
        {"matrix", {"clones", "grid", "displayColor", "displaySize"}},
        {"vantorel", {"params"}},
    };
    // A type outside this table is refused before any of its fields are read.
    auto kind = kFields.find(so.type);
    if (kind == kFields.end())
      throw SceneFault{place, "unknown type " + Quote(so.type) +
                                  " (known: null, polygon, cube, sphere, plane, spline, matrix, vantorel)"};
    static const char* const kCommon[] = {"name", "type", "position", "rotation", "scale", "matrix",
                                          "enabled", "children", "tags"};
    // Any key outside both the common list and the type's list is refused, so a field that belongs
    // to another type is reported here rather than ignored.
    for (auto it = o.begin(); it != o.end(); ++it) {
      bool known = false;
      for (const char* k : kCommon) known = known || it.key() == k;
      for (const char* k : kind->second) known = known || it.key() == k;
      if (!known) throw SceneFault{place, "unknown field " + Quote(it.key()) + " for type " + Quote(so.type)};
    }

    // Placement is read for every type, null objects included.
    so.ml = Placement(o, place);
    if (o.contains("enabled")) so.enabled = Boolean(o["enabled"], place, "enabled");
    if (o.contains("editable")) so.editable = Boolean(o["editable"], place, "editable");

    if (so.type == "polygon") PolygonFields(o, place, so);
    else if (so.type == "cube") CubeFields(o, place, so);
    else if (so.type == "sphere") {
      if (o.contains("radius")) so.radius = Positive(o["radius"], place, "radius");
      // A sphere without "segments" gets 24; a given count must lie between 3 and kMaxSegments.
      so.segments = {o.contains("segments") ? Segments(o["segments"], place, "segments", 3) : 24};
    } else if (so.type == "plane") {
      if (o.contains("width")) so.width = Positive(o["width"], place, "width");
      if (o.contains("height")) so.height = Positive(o["height"], place, "height");
      // A plane defaults to 1 x 1 segments; a given array must hold exactly two counts, width then
      // height.
      so.segments = {1, 1};
      if (o.contains("segments")) {
        const json& s = o["segments"];
        if (!s.is_array() || s.size() != 2)
          throw SceneFault{place, "field \"segments\": expected an array of 2 counts [width, height], got " + Short(s)};
        so.segments = {Segments(s[0], place, "segments", 1), Segments(s[1], place, "segments", 1)};
      }
    } else if (so.type == "spline") SplineFields(o, place, so);
    else if (so.type == "matrix") MatrixFields(o, place, so);
    else if (so.type == "vantorel") ParamFields(o, place, so);

    // Tags are read after the type-specific fields, because a polygon selection needs the object's
    // polygons or segment counts already set in so.
    if (o.contains("tags")) {
      const json& tags = o["tags"];
      if (!tags.is_array()) throw SceneFault{place, "field \"tags\": expected an array of tags"};
      // Tag names go into the same names_ map as object names, so no tag may share a name with an
      // object or with another tag.
      for (size_t i = 0; i < tags.size(); ++i) so.tags.push_back(Tag(tags[i], place + " tags[" + std::to_string(i) + "]", so));
    }
    if (o.contains("children")) {
      const json& children = o["children"];
      if (!children.is_array()) throw SceneFault{place, "field \"children\": expected an array of objects"};
      for (size_t i = 0; i < children.size(); ++i) {
        // The trail grows for the child and shrinks afterwards. If the child throws, the pop is
        // skipped, which does not matter because a fault ends the read.
        trail_.push_back(".children[" + std::to_string(i) + "]");
        so.children.push_back(Object(children[i]));
        trail_.pop_back();
      }
    }
    return so;
  }

  void Claim(const std::string& name, const std::string& place) {
    // names_ keeps the place of the first owner of each name; emplace leaves it unchanged and
    // reports false when the name repeats.
    auto [it, fresh] = names_.emplace(name, place);
    if (!fresh) throw SceneFault{place, "name " + Quote(name) + " is already used by " + it->second};
  }

  void PolygonFields(const json& o, const std::string& place, SceneObject& so) {
    if (o.contains("obj")) {
      if (o.contains("points") || o.contains("polygons"))
        throw SceneFault{place, "give either \"obj\" or \"points\" and \"polygons\", not both"};
      LoadObj(Text(o["obj"], place, "obj"), place, so);
      return;
    }
    // Mesh data comes either from an OBJ file or from both inline arrays together; one array on
    // its own is refused.
    if (!o.contains("points") || !o.contains("polygons"))
      throw SceneFault{place, "a polygon object needs \"points\" and \"polygons\", or \"obj\""};
    const json& pts = o["points"];
    if (!pts.is_array()) throw SceneFault{place, "field \"points\": expected an array of [x, y, z]"};
    for (size_t i = 0; i < pts.size(); ++i) so.points.push_back(Vec(pts[i], place, "points[" + std::to_string(i) + "]"));
    const json& polys = o["polygons"];
    if (!polys.is_array()) throw SceneFault{place, "field \"polygons\": expected an array of index arrays"};
    // Indices are checked against the points read just above, so "points" must be complete before
    // any polygon refers to it.
    const Int64 n = static_cast<Int64>(so.points.size());
    for (size_t i = 0; i < polys.size(); ++i) {
      const std::string key = "polygons[" + std::to_string(i) + "]";
      const json& p = polys[i];
      if (!p.is_array() || (p.size() != 3 && p.size() != 4))
        throw SceneFault{place, Field(key) + ": expected 3 or 4 point indices, got " + Short(p)};
      // Only the first p.size() entries are filled; the fourth is read only for quads.
      Int32 idx[4];
      for (size_t k = 0; k < p.size(); ++k) {
        idx[k] = Int(p[k], place, key);
        if (idx[k] < 0 || idx[k] >= n)
          throw SceneFault{place, Field(key) + ": point index " + std::to_string(idx[k]) + " is outside 0 to " +
                                      std::to_string(n - 1)};
      }
      so.polygons.push_back(p.size() == 3 ? CPolygon(idx[0], idx[1], idx[2]) : CPolygon(idx[0], idx[1], idx[2], idx[3]));
    }
  }

  // Appends the OBJ mesh to so.points and so.polygons: triangles and quads as they are, larger
  // faces as triangle fans.
  void LoadObj(const std::string& name, const std::string& place, SceneObject& so) {
    std::filesystem::path path(name);
    // A relative path is taken from the scene file's directory. With a bare file name that
    // directory is empty and the path stays relative to the working directory.
    if (path.is_relative()) path = std::filesystem::path(baseDir_) / path;
    const std::string shown = PathForMessage(path.lexically_normal().string());
    const std::string field = "field \"obj\": ";
    std::string text, why;
    // The budget is shared by every OBJ file in the scene: each read may use only what earlier
    // files have left, and objBytes_ grows after each one.
    switch (ReadWholeFile(path.string(), kMaxObjBytes - objBytes_, text, why)) {
      case FileRead::Ok: break;
      case FileRead::NotRegular:
        throw SceneFault{place, field + "OBJ file " + shown + " is not a regular file but " + why};
      case FileRead::TooLarge:
        throw SceneFault{place, field + "OBJ file " + shown + " holds " + why + " bytes" +
                                    (objBytes_ > 0 ? "; with the OBJ files before it that is" : ",") + " more than the " +
                                    std::to_string(kMaxObjBytes >> 20) + " MiB that the OBJ files of a scene may hold together"};
      default:
        throw SceneFault{place, field + "cannot read OBJ file " + shown + ": " + why};
    }
    objBytes_ += static_cast<Int64>(text.size());
    so.objFile = path.string();
    tinyobj::ObjReaderConfig config;
    // Faces are kept as written; quads stay quads and larger faces are split into fans below.
    config.triangulate = false;
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    // Materials are not read: the host only needs the surface.
    if (!reader.ParseFromString(text, "", config)) {
      std::string error = reader.Error();
      error = error.substr(0, error.find_first_of("\r\n"));  // the first fault
      // Only the first line of the reader's error is kept, and it is cut to twice the usual
      // excerpt length.
      throw SceneFault{place, field + "cannot read OBJ file " + shown + (error.empty() ? "" : ": " + Excerpt(error, 2 * kExcerpt))};
    }
    // Frees the file text before the mesh is built, so both are not held in memory at their
    // largest.
    text = std::string();
    const auto& v = reader.GetAttrib().vertices;
    // Vertices come as flat x, y, z triples; a trailing incomplete triple is skipped.
    for (size_t i = 0; i + 2 < v.size(); i += 3) so.points.emplace_back(v[i], v[i + 1], v[i + 2]);
    const Int32 n = static_cast<Int32>(so.points.size());
    std::vector<Int32> idx;  // the face at hand; one list for every face, so loading allocates once per size
    for (const auto& shape : reader.GetShapes()) {
      size_t at = 0;
      // Each shape lists its face sizes; at walks that shape's flat index list face by face.
      for (size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
        const size_t count = shape.mesh.num_face_vertices[f];
        idx.clear();
        for (size_t k = 0; k < count; ++k) idx.push_back(shape.mesh.indices[at + k].vertex_index);
        at += count;
        // Each vertex index is checked against the points of the whole file, since all shapes
        // share one vertex list.
        for (Int32 i : idx)
          if (i < 0 || i >= n)
            throw SceneFault{place, "field \"obj\": OBJ file " + shown + " has a face with a vertex outside its list"};
        // Faces of 1 or 2 vertices match no branch and are dropped. A pentagon 0..4 becomes the
        // fan (0,1,2), (0,2,3), (0,3,4).
        if (count == 3) so.polygons.emplace_back(idx[0], idx[1], idx[2]);
        else if (count == 4) so.polygons.emplace_back(idx[0], idx[1], idx[2], idx[3]);
        else if (count > 4)  // larger faces become a fan of triangles
          for (size_t k = 1; k + 1 < count; ++k) so.polygons.emplace_back(idx[0], idx[k], idx[k + 1]);
      }
    }
    // A file that yields no usable faces, such as one holding only points or lines, is refused.
    if (so.polygons.empty()) throw SceneFault{place, "field \"obj\": OBJ file " + shown + " holds no faces"};
  }

  static void CubeFields(const json& o, const std::string& place, SceneObject& so) {
    if (o.contains("size")) {
      so.size = Vec(o["size"], place, "size");
      // Written so that any edge that does not compare above zero is refused; a cube without
      // "size" keeps the SceneObject default.
      if (!(so.size.x > 0.0 && so.size.y > 0.0 && so.size.z > 0.0))
        throw SceneFault{place, "field \"size\": every edge length must be above 0, got " + Short(o["size"])};
    }
    // A cube defaults to 1 segment on each axis; a given array must hold exactly three counts, x,
    // y and z.
    so.segments = {1, 1, 1};
    if (o.contains("segments")) {
      const json& s = o["segments"];
      if (!s.is_array() || s.size() != 3)
        throw SceneFault{place, "field \"segments\": expected an array of 3 counts [x, y, z], got " + Short(s)};
      for (size_t k = 0; k < 3; ++k) so.segments[k] = Segments(s[k], place, "segments", 1);
    }
  }

  static void SplineFields(const json& o, const std::string& place, SceneObject& so) {
    // "points" is required but may be empty; an empty spline then gets no segments at all.
    if (!o.contains("points")) throw SceneFault{place, "missing field \"points\""};
    const json& pts = o["points"];
    if (!pts.is_array()) throw SceneFault{place, "field \"points\": expected an array of [x, y, z]"};
    for (size_t i = 0; i < pts.size(); ++i) so.points.push_back(Vec(pts[i], place, "points[" + std::to_string(i) + "]"));
    if (o.contains("closed")) so.closed = Boolean(o["closed"], place, "closed");
    if (o.contains("segments")) {
      const json& s = o["segments"];
      if (!s.is_array()) throw SceneFault{place, "field \"segments\": expected an array of point counts"};
      Int64 sum = 0;
      for (size_t i = 0; i < s.size(); ++i) {
        const Int32 c = Int(s[i], place, "segments");
        if (c < 1) throw SceneFault{place, "field \"segments\": every segment needs at least 1 point, got " + std::to_string(c)};
        so.segments.push_back(c);
        sum += c;
      }
      // The counts must add up exactly to the point count, e.g. 5 points split as [2, 3]. Without
      // "segments", all the points form a single segment.
      if (sum != static_cast<Int64>(so.points.size()))
        throw SceneFault{place, "field \"segments\": the counts add up to " + std::to_string(sum) + ", but there are " +
                                    std::to_string(so.points.size()) + " points"};
    } else if (!so.points.empty()) {
      so.segments = {static_cast<Int32>(so.points.size())};
    }
  }

  // Fills so.clones either from an explicit list or from a generated grid.
  static void MatrixFields(const json& o, const std::string& place, SceneObject& so) {
    if (o.contains("displayColor")) so.displayColor = Vec(o["displayColor"], place, "displayColor");
    if (o.contains("displaySize")) so.displaySize = Vec(o["displaySize"], place, "displaySize");
    // Both present and both missing compare equal, so exactly one of the two is required.
    if (o.contains("clones") == o.contains("grid"))
      throw SceneFault{place, "a matrix object needs either \"clones\" or \"grid\""};
    if (o.contains("clones")) {
      const json& clones = o["clones"];
      if (!clones.is_array()) throw SceneFault{place, "field \"clones\": expected an array of clones"};
      for (size_t i = 0; i < clones.size(); ++i) {
        const json& c = clones[i];
        const std::string at = place + " clones[" + std::to_string(i) + "]";
        if (!c.is_object()) throw SceneFault{at, "expected an object, got " + Short(c)};
        Allow(c, {"matrix", "position", "rotation", "scale", "enabled", "color"}, at);
        SceneClone clone;
        // Each clone takes its placement the same way as an object, and is named as "...
        // clones[i]" in messages.
        clone.matrix = Placement(c, at);
        if (c.contains("enabled")) clone.enabled = Boolean(c["enabled"], at, "enabled");
        if (c.contains("color")) clone.color = Vec(c["color"], at, "color");
        so.clones.push_back(clone);
      }
      return;
    }
    const json& g = o["grid"];
    const std::string at = place + " grid";
    if (!g.is_object()) throw SceneFault{place, "field \"grid\": expected an object with \"count\" and \"spacing\""};
    Allow(g, {"count", "spacing", "color"}, at);
    Int32 count[3] = {1, 1, 1};
    if (g.contains("count")) {
      const json& c = g["count"];
      if (!c.is_array() || c.size() != 3) throw SceneFault{at, "field \"count\": expected an array of 3 counts, got " + Short(c)};
      // Each axis count is limited by Segments to 1 through kMaxSegments. The product is then
      // computed in Int64, so 1000 x 1000 x 1000 cannot overflow before it is compared.
      for (size_t k = 0; k < 3; ++k) count[k] = Segments(c[k], at, "count", 1);
    }
    if (Int64(count[0]) * count[1] * count[2] > 100000) throw SceneFault{at, "field \"count\": more than 100000 clones"};
    // Spacing defaults to 100 on each axis and colour to 1; every grid clone gets the same colour.
    const Vector spacing = g.contains("spacing") ? Vec(g["spacing"], at, "spacing") : Vector(100.0);
    const Vector color = g.contains("color") ? Vec(g["color"], at, "color") : Vector(1.0);
    // Centred on the object's origin; x runs fastest, then y, then z.
    for (Int32 z = 0; z < count[2]; ++z)
      for (Int32 y = 0; y < count[1]; ++y)
        for (Int32 x = 0; x < count[0]; ++x) {
          SceneClone clone;
          // Offsets are centred on the origin: a count of 3 with spacing 100 gives -100, 0 and
          // 100, and a count of 2 gives -50 and 50.
          clone.matrix.off = Vector(spacing.x * (x - (count[0] - 1) * 0.5), spacing.y * (y - (count[1] - 1) * 0.5),
                                    spacing.z * (z - (count[2] - 1) * 0.5));
          clone.color = color;
          so.clones.push_back(clone);
        }
  }

  // ---- generator parameters -----------------------------------------------------------------------------
  static void ParamFields(const json& o, const std::string& place, SceneObject& so) {
    // A generator without "params" keeps an empty parameter list.
    if (!o.contains("params")) return;
    const json& params = o["params"];
    if (!params.is_object()) throw SceneFault{place, "field \"params\": expected an object of name: value"};
    for (auto it = params.begin(); it != params.end(); ++it) {
      const std::string key = it.key();
      const std::string at = place + " params";
      const GeneratorParam* known = nullptr;
      Int32 id = 0;
      // A key starting with a digit or '-' is read as a numeric id that must use the whole key and
      // fit Int32: "-5" is accepted and "12a" is refused.
      if (!key.empty() && (std::isdigit(static_cast<unsigned char>(key[0])) || key[0] == '-')) {
        try {
          size_t used = 0;
          const long long v = std::stoll(key, &used);
          if (used != key.size() || v < std::numeric_limits<Int32>::min() || v > std::numeric_limits<Int32>::max())
            throw std::invalid_argument(key);
          id = static_cast<Int32>(v);
        } catch (const std::exception&) {
          throw SceneFault{at, "unknown parameter " + Quote(key)};
        }
        // An id that has no entry is still accepted; its kind is then inferred from the value.
        known = FindGeneratorParam(id);
      } else {
        known = FindGeneratorParam(key);
        // Named keys, by contrast, must be known names.
        if (!known) throw SceneFault{at, "unknown parameter " + Quote(key)};
        id = known->id;
      }
      // Duplicates are compared by id, so giving the same parameter once by name and once by
      // number is refused.
      for (const SceneParam& p : so.params)
        if (p.id == id) throw SceneFault{at, "parameter " + Quote(key) + " is given twice (also as " + Quote(p.key) + ")"};
      SceneParam p;
      p.id = id;
      p.key = key;
      p.kind = known ? known->kind : InferKind(it.value(), at, key);
      Value(it.value(), at, p);
      so.params.push_back(std::move(p));
    }
  }

  // A parameter given by an id that has no name: its kind follows from the value.
  static ParamKind InferKind(const json& v, const std::string& place, const std::string& key) {
    if (v.is_boolean()) return ParamKind::Bool;
    if (v.is_number_integer() || v.is_number_unsigned()) return ParamKind::Int32;
    if (v.is_number_float()) return ParamKind::Float;
    if (v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() && v[2].is_number()) return ParamKind::Vector;
    if (v.is_string() || v.is_null()) return ParamKind::ObjectLink;
    throw SceneFault{place, "parameter " + Quote(key) +
                                ": cannot tell the type of " + Short(v) + " (give true/false, a number, [x, y, z] or an object name)"};
  }

  // Checks the value against p.kind and stores it in the member for that kind. Link names are only
  // collected here; CheckLinks resolves them once the whole document has been read.
  static void Value(const json& v, const std::string& place, SceneParam& p) {
    const std::string key = p.key;
    auto wrong = [&]() {
      return SceneFault{place, "parameter " + Quote(key) + ": expected " + DescribeParamKind(p.kind) + ", got " + Short(v)};
    };
    switch (p.kind) {
      case ParamKind::Int32:
        if (!v.is_number()) throw wrong();
        // Integral floats such as 4.0 are accepted through IntLabelled, and the message labels the
        // value as a parameter rather than a field.
        p.i = IntLabelled(v, place, "parameter " + Quote(key));
        break;
      case ParamKind::Float:
      case ParamKind::Time:
        if (!v.is_number()) throw wrong();
        p.f = v.get<Float>();
        break;
      case ParamKind::Bool:
        if (!v.is_boolean()) throw wrong();
        p.b = v.get<bool>();
        break;
      case ParamKind::Vector:
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) throw wrong();
        p.v = Vector(v[0].get<Float>(), v[1].get<Float>(), v[2].get<Float>());
        break;
      case ParamKind::ObjectLink:
      case ParamKind::TagLink:
        // A null link leaves names empty, meaning the link is not set.
        if (v.is_null()) break;
        if (!v.is_string()) throw wrong();
        p.names = {v.get<std::string>()};
        break;
      case ParamKind::ObjectList:
        if (!v.is_array()) throw wrong();
        for (const json& n : v) {
          if (!n.is_string()) throw wrong();
          p.names.push_back(n.get<std::string>());
        }
        break;
      case ParamKind::FieldList:
        if (!v.is_array()) throw wrong();
        // Each layer is placed as key[i] within the params, so a bad layer is named precisely.
        for (size_t i = 0; i < v.size(); ++i) p.layers.push_back(Layer(v[i], place + " " + Quote(key) + "[" + std::to_string(i) + "]"));
        break;
      case ParamKind::Button:
        throw SceneFault{place, "parameter " + Quote(key) + " is a button and holds no value"};
    }
  }

  // The keys allowed depend on the layer type. Fields read below that a type does not allow cannot
  // be present, so reading all of them without further checks is sound.
  static SceneFieldLayer Layer(const json& l, const std::string& place) {
    if (!l.is_object()) throw SceneFault{place, "expected a field layer object, got " + Short(l)};
    SceneFieldLayer layer;
    layer.place = place;
    if (!l.contains("type")) throw SceneFault{place, "missing field \"type\""};
    layer.type = Text(l["type"], place, "type");
    if (layer.type == "constant") Allow(l, {"type", "strength", "enabled", "value"}, place);
    else if (layer.type == "linear") Allow(l, {"type", "strength", "enabled", "origin", "axis", "length"}, place);
    else if (layer.type == "spherical") Allow(l, {"type", "strength", "enabled", "center", "radius"}, place);
    else if (layer.type == "object") Allow(l, {"type", "strength", "enabled", "object", "radius"}, place);
    else throw SceneFault{place, "unknown field layer type " + Quote(layer.type) + " (known: constant, linear, spherical, object)"};
    if (l.contains("strength")) layer.strength = Number(l["strength"], place, "strength");
    if (l.contains("enabled")) layer.enabled = Boolean(l["enabled"], place, "enabled");
    if (l.contains("value")) layer.value = Number(l["value"], place, "value");
    if (l.contains("origin")) layer.origin = Vec(l["origin"], place, "origin");
    if (l.contains("axis")) layer.axis = Vec(l["axis"], place, "axis");
    if (l.contains("length")) layer.length = Number(l["length"], place, "length");
    if (l.contains("center")) layer.center = Vec(l["center"], place, "center");
    if (l.contains("radius")) layer.radius = Number(l["radius"], place, "radius");
    if (layer.type == "object") {
      // Only object layers require "object"; the name is resolved later by CheckLinks.
      if (!l.contains("object")) throw SceneFault{place, "missing field \"object\""};
      layer.object = Text(l["object"], place, "object");
    }
    return layer;
  }

  // ---- tags -----------------------------------------------------------------------------------------------
  SceneTag Tag(const json& t, const std::string& where, const SceneObject& owner) {
    if (!t.is_object()) throw SceneFault{where, "expected a tag object, got " + Short(t)};
    SceneTag tag;
    tag.place = where;
    if (t.contains("name")) {
      tag.name = Text(t["name"], where, "name");
      if (tag.name.empty()) throw SceneFault{where, "field \"name\": must not be empty"};
      tag.place = "tag " + Quote(tag.name) + " (" + where + ")";
      Claim(tag.name, tag.place);
    }
    if (!t.contains("type")) throw SceneFault{tag.place, "missing field \"type\""};
    tag.type = Text(t["type"], tag.place, "type");
    if (tag.type == "polygonSelection") {
      Allow(t, {"name", "type", "polygons"}, tag.place);
      if (!t.contains("polygons")) throw SceneFault{tag.place, "missing field \"polygons\""};
      const json& polys = t["polygons"];
      if (!polys.is_array()) throw SceneFault{tag.place, "field \"polygons\": expected an array of polygon indices"};
      // The count is -1 for types without polygons of their own, and that case is refused before
      // the editable check.
      const Int64 count = PolygonCount(owner);
      if (count < 0)
        throw SceneFault{tag.place, "a polygon selection belongs on a polygon object or an editable primitive, not on a " +
                                        owner.type + " object"};
      // A primitive needs "editable": true before its polygons can be selected; polygon objects
      // always qualify.
      if (owner.type != "polygon" && !owner.editable)
        throw SceneFault{tag.place, "a polygon selection needs polygons of the object's own: give the " + owner.type +
                                        " \"editable\": true"};
      for (const json& p : polys) {
        const Int32 i = Int(p, tag.place, "polygons");
        if (i < 0 || i >= count)
          throw SceneFault{tag.place, "field \"polygons\": polygon index " + std::to_string(i) + " is outside 0 to " +
                                          std::to_string(count - 1)};
        tag.polygons.push_back(i);
      }
    } else if (tag.type == "smoothing") {
      Allow(t, {"name", "type", "angle", "limit"}, tag.place);
      // The smoothing angle defaults to 80 degrees; it is given in degrees and stored in radians.
      tag.angle = DegToRad(80.0);
      if (t.contains("angle")) tag.angle = DegToRad(Number(t["angle"], tag.place, "angle"));
      if (t.contains("limit")) tag.limitAngle = Boolean(t["limit"], tag.place, "limit");
    } else {
      throw SceneFault{tag.place, "unknown tag type " + Quote(tag.type) + " (known: polygonSelection, smoothing)"};
    }
    return tag;
  }

  // The polygon count of an object as the host will see it, or -1 when it has no polygons of its own.
  static Int64 PolygonCount(const SceneObject& so) {
    if (so.type == "polygon") return static_cast<Int64>(so.polygons.size());
    Int32 type = 0;
    if (so.type == "cube") type = Ocube;
    else if (so.type == "sphere") type = Osphere;
    else if (so.type == "plane") type = Oplane;
    else return -1;
    // The probe is allocated and freed within this call, and only its polygon count is kept.
    BaseObject* probe = BaseObject::Alloc(type);
    BaseContainer* bc = probe->GetDataInstance();
    if (type == Ocube) {
      bc->SetInt32(PRIM_CUBE_SUBX, so.segments[0]);
      bc->SetInt32(PRIM_CUBE_SUBY, so.segments[1]);
      bc->SetInt32(PRIM_CUBE_SUBZ, so.segments[2]);
    } else if (type == Osphere) {
      bc->SetInt32(PRIM_SPHERE_SUB, so.segments[0]);
    } else {
      bc->SetInt32(PRIM_PLANE_SUBW, so.segments[0]);
      bc->SetInt32(PRIM_PLANE_SUBH, so.segments[1]);
    }
    Int32 points = 0, polygons = 0;
    PrimitiveMeshSize(probe, points, polygons);
    BaseObject::Free(probe);
    return polygons;
  }

  // ---- links --------------------------------------------------------------------------------------------
  void CheckLinks(const std::vector<SceneObject>& objects) {
    for (const SceneObject& so : objects) {
      for (const SceneParam& p : so.params) {
        const std::string at = so.place + " params";
        for (const std::string& name : p.names) {
          auto it = names_.find(name);
          if (it == names_.end())
            throw SceneFault{at, "parameter " + Quote(p.key) + ": no object or tag is named " + Quote(name)};
          // rfind(..., 0) is a starts-with test.
          const bool isTag = it->second.rfind("tag ", 0) == 0;
          if (p.kind == ParamKind::TagLink && !isTag)
            throw SceneFault{at, "parameter " + Quote(p.key) + ": " + Quote(name) + " is an object, expected a tag"};
          if (p.kind != ParamKind::TagLink && isTag)
            throw SceneFault{at, "parameter " + Quote(p.key) + ": " + Quote(name) + " is a tag, expected an object"};
        }
        for (const SceneFieldLayer& l : p.layers) {
          // Layers of types other than object leave object empty and have nothing to resolve.
          if (l.object.empty()) continue;
          auto it = names_.find(l.object);
          if (it == names_.end()) throw SceneFault{l.place, "field \"object\": no object is named " + Quote(l.object)};
          if (it->second.rfind("tag ", 0) == 0)
            throw SceneFault{l.place, "field \"object\": " + Quote(l.object) + " is a tag, expected an object"};
        }
      }
      CheckLinks(so.children);
    }
  }

  std::string file_;
  std::string baseDir_;
  // Objects and tags share this map, so every name in a scene is unique across both.
  std::map<std::string, std::string> names_;  // name -> place of its owner
  std::vector<std::string> trail_;            // the place of the object being read, piece by piece
  Int64 objBytes_ = 0;                        // bytes of the OBJ files read so far
};

}  // namespace

// Reads a regular file of at most `most` bytes into text. On failure it reports the kind of
// failure and a reason in why, and text is left empty.
FileRead ReadWholeFile(const std::string& path, Int64 most, std::string& text, std::string& why) {
  text.clear();
  // The kind is looked at before the file is opened: opening a FIFO or a device may wait or act.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return FileRead::Missing;
  }
  if (!S_ISREG(st.st_mode)) {
    why = FileKindName(st.st_mode);
    return FileRead::NotRegular;
  }
  // O_NONBLOCK keeps the open from waiting on anything that has turned into a FIFO since the stat
  // above; O_CLOEXEC keeps the descriptor out of child processes.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return FileRead::Missing;
  }
  // Closes the descriptor on every return path below.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  // Checked again on the open file, which may not be the one that was looked at.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = FileKindName(st.st_mode);
    return FileRead::NotRegular;
  }
  // Too large according to the size reported now; why carries the size for the message.
  if (st.st_size > most) {
    why = std::to_string(st.st_size);
    return FileRead::TooLarge;
  }
  // Read up to one byte past the limit, so that a file that grows meanwhile is caught too.
  text.resize(static_cast<size_t>(st.st_size) + 1);
  size_t used = 0;
  for (;;) {
    // The buffer only grows when it is full, and never past most + 1 bytes, so holding more than
    // `most` bytes proves the file is too large.
    if (used == text.size()) {
      if (static_cast<Int64>(used) > most) {
        why = "more than " + std::to_string(most);
        text.clear();
        return FileRead::TooLarge;
      }
      text.resize(std::min<size_t>(used * 2 + 4096, static_cast<size_t>(most) + 1));
    }
    const ssize_t got = read(fd, &text[used], text.size() - used);
    // A read interrupted by a signal is simply retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = std::strerror(errno);
      text.clear();
      return FileRead::Failed;
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  // Trims the unused tail of the buffer, including the extra byte.
  text.resize(used);
  return FileRead::Ok;
}

namespace {
// Line and column (both from 1) of a byte offset in text.
void LineColumn(const std::string& text, size_t byte, size_t& line, size_t& column) {
  line = 1;
  column = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

// The reader's message quotes the token it stopped at whole, between single quotes: an unterminated string of a
// megabyte, or a number of 400 digits, would land in the message entire. The token is cut as every other value
// of a message is. (The reader has already written control bytes as <U+001B>.)
std::string CutToken(std::string what, const std::string& token) {
  // Only the last quoted occurrence is replaced, since the token appears at the end of the
  // reader's message. An empty token, or one that is not found, leaves the message as it is.
  const std::string quoted = "'" + token + "'";
  const size_t at = what.rfind(quoted);
  if (!token.empty() && at != std::string::npos)
    what.replace(at, quoted.size(), "'" + EscapeControls(Excerpt(token)) + "'");
  return what;
}

// Walks the text once before it is read, for the faults that the reader itself would not place: every syntax
// fault gets its line and column (a number too large for a double included, which the reader reports without a
// place), and a key given twice in one object is a fault instead of silently keeping one of the values.
class SyntaxCheck : public json::json_sax_t {
 public:
  // sax_parse stops as soon as any handler returns false. what_ is then set either by parse_error,
  // which gives a byte position, or by this class's own checks, which carry a Path instead.
  bool Run(const std::string& text, const std::string& file, std::string& error) {
    if (json::sax_parse(text, this)) return true;
    if (hasPosition_) {
      size_t line = 0, column = 0;
      // The reader counts the byte it stopped at from 1.
      LineColumn(text, position_ > 0 ? position_ - 1 : 0, line, column);
      error = PathForMessage(file) + ":" + std::to_string(line) + ":" + std::to_string(column) +
              ": malformed JSON: " + what_;
    } else {
      error = PathForMessage(file) + ": " + what_;
    }
    return false;
  }

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t& text) override {
    // Records a scene object's name as it is read, so that later messages from Path can name the
    // object; only a "name" key directly inside a scene object counts.
    if (!levels_.empty() && levels_.back().sceneObject > 0 && levels_.back().key == "name")
      levels_.back().name = Excerpt(text);
    return Value();
  }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  // Each open object keeps its own set of keys, so the same key in sibling objects is allowed. The
  // current key is kept so that Place can name the value that follows.
  bool key(string_t& name) override {
    Level& level = levels_.back();
    if (!level.keys.insert(name).second) {
      what_ = Path() + ": field " + Quote(name) + " is given twice";
      return false;
    }
    level.key = name;
    return true;
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) override {
    hasPosition_ = true;
    position_ = position;
    // A number too large is placed at its first character, not at its last.
    if (e.id == 406 && !token.empty() && token.size() <= position) position_ = position - token.size() + 1;
    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..." -> "syntax error ..."
    what_ = e.what();
    if (what_.rfind("[json.exception.", 0) == 0 && what_.find("] ") != std::string::npos)
      what_ = what_.substr(what_.find("] ") + 2);
    if (what_.rfind("parse error", 0) == 0 && what_.find(": ") != std::string::npos)
      what_ = what_.substr(what_.find(": ") + 2);
    // Cuts the quoted token to message length and escapes any control bytes in it.
    what_ = CutToken(what_, token);
    return false;
  }

 private:
  // One entry for each array or object that is currently open, from the top level inward.
  struct Level {
    bool object = false;
    std::string piece;  // its place within the value around it: "objects", ".children" or "[1]"
    std::set<std::string> keys;
    std::string key;      // object: the key of the value being read
    size_t next = 0;      // array: the index of the next element
    int sceneObject = 0;  // the depth of the scene object that this value is, 0 for other values
    std::string name;     // a scene object: its name, once read
  };
  // The place of the value that starts now within the value around it.
  std::string Place() {
    if (levels_.empty()) return "";
    Level& up = levels_.back();
    if (!up.object) return "[" + std::to_string(up.next++) + "]";
    return levels_.size() == 1 ? Excerpt(up.key) : "." + Excerpt(up.key);
  }
  // The place of the innermost open value, e.g. objects[0].children[1]; made only for a message, since deep
  // files would make a stored path per level grow with the square of the depth. Deep places are cut in the
  // middle and carry their depth.
  std::string Path() const {
    if (levels_.size() <= 1) return "top level";
    std::vector<std::string> pieces;
    const Level* object = nullptr;  // the innermost scene object
    const Level* field = nullptr;   // the value of that object's field that the place lies in
    for (const Level& level : levels_) {
      if (!level.piece.empty()) pieces.push_back(EscapeControls(level.piece));
      // field is the first value below the innermost scene object, i.e. the field of that object
      // that the place lies inside.
      if (level.sceneObject > 0) {
        object = &level;
        field = nullptr;
      } else if (object && !field) {
        field = &level;
      }
    }
    std::string path = Chain(pieces, 2, 6);
    if (pieces.size() <= 10) return path;
    if (!object) return path + " (" + std::to_string(levels_.size()) + " values deep)";
    // Only object keys start with '.', so a field inside an array gets no field name in the
    // message.
    const std::string fieldName = field && field->piece.rfind('.', 0) == 0 ? field->piece.substr(1) : std::string();
    return path + " (in " + (fieldName.empty() ? std::string() : "field " + Quote(fieldName) + " of ") +
           (object->name.empty() ? std::string("an object") : "object " + Quote(object->name)) + " at depth " +
           std::to_string(object->sceneObject) + ")";
  }
  bool Value() {
    // Place is called only so that the array index advances for this scalar.
    Place();
    return true;
  }
  bool Open(bool object) {
    Level level;
    level.object = object;
    level.piece = Place();
    // A scene object is an element of the top-level "objects" or of an object's "children".
    const size_t n = levels_.size();
    // With n == 2 the enclosing array is the value of the key "objects" in the top-level object.
    // Deeper down, the array must be ".children" of a scene object. Depth counts from 1 at the top
    // level.
    if (object && n >= 2 && !levels_[n - 1].object &&
        ((n == 2 && levels_[1].piece == "objects") || (n > 2 && levels_[n - 1].piece == ".children" && levels_[n - 2].sceneObject > 0)))
      level.sceneObject = n == 2 ? 1 : levels_[n - 2].sceneObject + 1;
    levels_.push_back(std::move(level));
    // Refused here, before any of it is read into memory: the reader and the messages walk values recursively.
    if (levels_.back().sceneObject > kMaxDepth) {
      what_ = Path() + ": objects are nested more than " + std::to_string(kMaxDepth) + " deep";
      return false;
    }
    if (levels_.size() > kMaxJsonDepth) {
      what_ = Path() + ": values are nested more than " + std::to_string(kMaxJsonDepth) +
              " deep, deeper than any scene (objects may be nested " + std::to_string(kMaxDepth) + " deep)";
      return false;
    }
    return true;
  }
  bool Close() {
    levels_.pop_back();
    return true;
  }

  std::vector<Level> levels_;
  bool hasPosition_ = false;
  size_t position_ = 0;
  std::string what_;
};
}  // namespace

// Validates the whole text and leaves scene filled only on success; on failure scene is left empty
// apart from file, and error holds one message line.
bool ParseSceneText(const std::string& text, const std::string& file, SceneDescription& scene, std::string& error) {
  scene = SceneDescription();
  scene.file = file;
  // The SAX pass comes first, so faults with a place, duplicate keys and deep nesting are reported
  // before any tree is built.
  if (!SyntaxCheck().Run(text, file, error)) {
    error = SafeLine(error);
    return false;
  }
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {
    // The check above has walked the same text; this is only a guard.
    error = PathForMessage(file) + ": malformed JSON: " + Excerpt(e.what(), 2 * kExcerpt);
    error = SafeLine(error);
    return false;
  }
  // The parent of the scene path, against which relative OBJ paths are resolved.
  const std::string baseDir = std::filesystem::path(file).parent_path().string();
  try {
    Reader(file, baseDir).Document(root, scene);
  } catch (const SceneFault& f) {
    // Every piece of outside text in a fault is quoted where it is put in; the whole line is made safe once more
    // for what comes from other readers (an OBJ reader's words, a path).
    error = SafeLine(PathForMessage(file) + ": " + f.place + ": " + f.what);
    // Partly read objects are dropped, so a failed read always leaves an empty description.
    scene = SceneDescription();
    return false;
  }
  return true;
}

// Reads at most kMaxSceneBytes from a regular file and passes the text to ParseSceneText. Each
// file failure becomes its own message, and Missing and Failed share one wording.
bool ReadSceneFile(const std::string& path, SceneDescription& scene, std::string& error) {
  scene = SceneDescription();
  std::string text, why;
  const std::string shown = PathForMessage(path);
  switch (ReadWholeFile(path, kMaxSceneBytes, text, why)) {
    case FileRead::Ok: return ParseSceneText(text, path, scene, error);
    case FileRead::NotRegular: error = shown + ": not a regular file: it is " + why + ", not a scene file"; break;
    case FileRead::TooLarge:
      error = shown + ": the scene file holds " + why + " bytes, more than the " + std::to_string(kMaxSceneBytes >> 20) +
              " MiB that the host reads";
      break;
    case FileRead::Missing:
    case FileRead::Failed: error = shown + ": cannot read the scene file: " + why; break;
  }
  return false;
}
