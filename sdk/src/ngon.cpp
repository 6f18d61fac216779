// N-gons of polygon objects: groups of polygons that form one face, and the table from polygons to faces.
#include <new>
#include <vector>

#include "c4d_general.h"
#include "c4d_pointobject.h"
#include "out_of_memory.h"

Bool PolygonObject::AddNgon(const std::vector<Int32>& polys) {
  return AnswerOnFailure<Bool>(false, [&]() -> Bool {
    if (polys.empty()) return false;
    std::vector<bool> taken(polys_.size(), false);
    for (const auto& ngon : ngons_)
      for (Int32 p : ngon)
        if (p >= 0 && static_cast<size_t>(p) < taken.size()) taken[static_cast<size_t>(p)] = true;
    for (Int32 p : polys) {
      if (p < 0 || static_cast<size_t>(p) >= polys_.size() || taken[static_cast<size_t>(p)]) return false;
      taken[static_cast<size_t>(p)] = true;  // a polygon named twice in the list is refused as well
    }
    ngons_.push_back(polys);
    return true;
  });
}

namespace {
void FillTranslationMap(Int32* map, Int32 count, const std::vector<std::vector<Int32>>& ngons, Int32& ngoncnt) {
  // The N-gon of each polygon (-1: none); N-gon entries beyond the polygons (after a resize) are ignored.
  std::vector<Int32> ngonOf(static_cast<size_t>(count), -1);
  for (size_t n = 0; n < ngons.size(); ++n)
    for (Int32 p : ngons[n])
      if (p >= 0 && p < count) ngonOf[static_cast<size_t>(p)] = static_cast<Int32>(n);
  std::vector<Int32> faceOfNgon(ngons.size(), -1);
  Int32 faces = 0;
  for (Int32 p = 0; p < count; ++p) {
    const Int32 n = ngonOf[static_cast<size_t>(p)];
    if (n < 0) {
      map[p] = faces++;
    } else {
      Int32& face = faceOfNgon[static_cast<size_t>(n)];
      if (face < 0) face = faces++;
      map[p] = face;
    }
  }
  ngoncnt = faces;
}
}  // namespace

Bool PolygonObject::GetPolygonTranslationMap(Int32& ngoncnt, Int32*& polymap) const {
  const Int32 count = GetPolygonCount();
  auto* map = static_cast<Int32*>(NewMemClear(static_cast<Int64>(count) * static_cast<Int64>(sizeof(Int32))));
  if (!map) return false;
  try {
    FillTranslationMap(map, count, ngons_, ngoncnt);
  } catch (const std::bad_alloc&) {
    DeleteMem(map);
    return false;
  }
  polymap = map;
  return true;
}
