// The names of the files that `vantorel-host run` writes into its --out folder. Scene text becomes part of them,
// so they are made safe: bounded in length, free of separators and control bytes, and unique within the run.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "c4d_types.h"

// The most bytes of a generator's name that a file name keeps; with its number, frame and extension a name stays
// far below the 255 bytes that file systems allow, and so does the temporary name made of it.
constexpr size_t kMaxStemBytes = 64;

// A frame number as file names carry it: four digits at least.
std::string FrameTag(Int32 frame);

// File stems of the generators: the generator's name made a file name (letters, digits, '-' and '_' only, cut to
// kMaxStemBytes), numbered "_2", "_3"... when it would give a stem that an earlier name already has.
class StemNamer {
 public:
  const std::string& Stem(const std::string& name);
  // Every stem given out so far.
  const std::set<std::string>& Stems() const { return taken_; }

 private:
  std::map<std::string, std::string> stems_;  // generator name -> its file stem
  std::set<std::string> taken_;               // every stem given out
};

// The names a run writes into its --out folder.
std::string ObjFileName(const std::string& stem, Int32 frame);
std::string PictureFileName(Int32 frame, const char* view, const char* extension);

// Answers whether a file name is one that a run writes into its --out folder: the OBJ file of one of the stems,
// or a picture of the view, at a frame from first to last.
class OutNames {
 public:
  OutNames(std::set<std::string> stems, Int32 first, Int32 last, std::string view)
      : stems_(std::move(stems)), first_(first), last_(last), view_(std::move(view)) {}
  bool Contains(const std::string& name) const;
  // Calls visit with every name that the run writes, frame by frame; stops at the first false and answers it.
  bool ForEach(const std::function<bool(const std::string&)>& visit) const;

 private:
  bool IsFrameTag(const std::string& text) const;
  std::set<std::string> stems_;
  Int32 first_, last_;
  std::string view_;
};
