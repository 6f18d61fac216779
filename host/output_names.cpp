/*
 * Builds the names of the files a run writes into its --out folder and tells them apart from other
 * names. FrameTag pads frame numbers, FileStem turns a generator's name into a bounded stem, and
 * StemNamer maps each name to one stem while a set of every stem given out keeps two names from
 * sharing one. OutNames holds a set of stems, a frame range and a view, and either tests a name
 * against the patterns that ObjFileName and PictureFileName make or lists every such name.
 */
#include "output_names.h"

#include <cctype>
#include <cstdio>

std::string FrameTag(Int32 frame) {
  char buf[32];
  // A sign counts in the width: frame -5 gives "-005", frame 12345 gives "12345".
  std::snprintf(buf, sizeof buf, "%04d", static_cast<int>(frame));
  return buf;
}

namespace {
std::string FileStem(const std::string& name) {
  std::string s;
  for (char c : name) {
    if (s.size() == kMaxStemBytes) break;
    // "a b/c" gives "a_b_c"; a name with no bytes gives "generator".
    s += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  }
  return s.empty() ? "generator" : s;
}
}  // namespace

const std::string& StemNamer::Stem(const std::string& name) {
  // A name asked for again gets its first stem; the reference stays valid, as std::map entries do
  // not move.
  if (auto it = stems_.find(name); it != stems_.end()) return it->second;
  const std::string base = FileStem(name);
  std::string stem = base;
  // Checked against every stem given out, numbered ones included: "a b", "a_b" and "a_b_2" get three stems.
  for (int n = 2; taken_.count(stem) != 0; ++n) stem = base + "_" + std::to_string(n);
  taken_.insert(stem);
  return stems_.emplace(name, stem).first->second;
}

std::string ObjFileName(const std::string& stem, Int32 frame) { return stem + "_frame" + FrameTag(frame) + ".obj"; }

std::string PictureFileName(Int32 frame, const char* view, const char* extension) {
  return "frame" + FrameTag(frame) + "_" + view + extension;
}

bool OutNames::IsFrameTag(const std::string& text) const {
  // At most a sign and ten digits, so the number is read without fail.
  const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() == sign || text.size() > 11) return false;
  for (size_t i = sign; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  const long long f = std::stoll(text);
  // The round trip through FrameTag turns away spellings the run never writes: "07" or "00012" for
  // frame 12.
  return f >= first_ && f <= last_ && FrameTag(static_cast<Int32>(f)) == text;
}

bool OutNames::Contains(const std::string& name) const {
  auto endsWith = [&](const std::string& suffix) {
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  for (const char* ext : {".png", ".svg"}) {
    const std::string suffix = "_" + view_ + ext;
    // The tag lies between "frame" and "_VIEW.ext": "frame0003_top.png" with view "top" gives
    // "0003".
    if (name.compare(0, 5, "frame") == 0 && name.size() > 5 + suffix.size() && endsWith(suffix) &&
        IsFrameTag(name.substr(5, name.size() - 5 - suffix.size())))
      return true;
  }
  // STEM_frameTAG.obj: the tag holds no '_', so the last "_frame" divides stem and tag.
  if (!endsWith(".obj")) return false;
  const size_t at = name.rfind("_frame");
  if (at == std::string::npos) return false;
  // "a_b_frame0012.obj" gives the stem "a_b" and the tag "0012".
  const std::string tag = name.substr(at + 6, name.size() - at - 6 - 4);
  return stems_.count(name.substr(0, at)) != 0 && IsFrameTag(tag);
}

bool OutNames::ForEach(const std::function<bool(const std::string&)>& visit) const {
  for (long long f = first_; f <= last_; ++f) {  // 64 bits: the last frame may be the largest Int32
    const Int32 frame = static_cast<Int32>(f);
    // Each frame lists the OBJ file of every stem, then its .png and .svg pictures.
    for (const std::string& stem : stems_)
      if (!visit(ObjFileName(stem, frame))) return false;
    for (const char* ext : {".png", ".svg"})
      if (!visit(PictureFileName(frame, view_.c_str(), ext))) return false;
  }
  return true;
}
