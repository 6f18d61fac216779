// The geometry routine library goes into the three Windows modules only: the macOS module must not carry a
// single one of its routines, while each Windows module carries all of them. The tracer's own three routines
// beside the library are in every module. Checked on the module files' symbol tables (the modules are not
// stripped; the routines are local symbols there).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "module_test_support.h"

namespace {

const char* const kLibraryRoutines[] = {
    // measures, normals, plane fitting
    "SignedAngle2D", "DistanceRatio", "DistanceRatio2D", "PointDistance", "PointOnSegment2D", "PointOnSegment3D",
    "SameDirection", "PointNearLine", "TriangleArea", "QuadArea", "NewellNormal", "NewellNormalIndexed",
    "FitPlaneNormal", "ProjectPolygonTo2D", "PolygonArea3D", "Circumcenter3D",
    // corners, barycentric coordinates, containment
    "IsConvexCorner", "IsConvexCorner2D", "CornerBisector", "BarycentricUV", "BarycentricWeights",
    "PointInTriangle3D", "PointInTriangle2D", "WindingNumber2D", "WindingNumberOnEdge2D", "PointInPolygonRay2D",
    "MeanValueCoordinates",
    // straight intersections
    "SegmentsIntersect2D", "SegmentIntersection2D", "ClosestPointsOfLines", "LineLineIntersection3D",
    "LineSegmentIntersection3D", "SegmentSegmentIntersect", "RayRayIntersect", "LineRayIntersect",
    "RaySegmentIntersect", "LinePlaneIntersection", "LinePlaneIntersectParam", "SegmentPlaneIntersect",
    "RayPlaneIntersectForward",
    // triangles and quads
    "LineTriangleIntersect", "RayTriangleIntersect", "LineQuadIntersect", "RayQuadIntersect",
    "SegmentTriangleIntersectProjected", "ProjectedTriangleBarycentric", "TriangleEdgesCrossTriangle",
    // inverse bilinear coordinates
    "BilinearInterpolate", "ProjectQuadTo2D", "SolveBilinearU2D", "QuadInverseBilinearU", "QuadInverseBilinear",
    "SolveInverseBilinear2D", "NewtonInverseBilinear2D", "QuadInverseBilinearAnalytic", "QuadInverseBilinearNewton",
    // queries beside the generator
    "NearestColliderHitPoint", "MatrixFromPointsHPB", "RemapValue", "AbsSumDifference2",
};

// The names of the functions defined in a module file, demangled, without their argument lists; empty when
// nm cannot read the file (error set).
std::set<std::string> DefinedFunctions(const std::string& file, std::string& error) {
  std::set<std::string> names;
  const std::string command = "nm -C --defined-only '" + file + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    error = "cannot run nm";
    return names;
  }
  std::string output;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  if (status != 0) {
    error = "nm failed on " + file + ": " + output.substr(0, 500);
    return names;
  }
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    // "<address> <type> <name>"
    const size_t first = line.find(' ');
    if (first == std::string::npos) continue;
    const size_t second = line.find(' ', first + 1);
    if (second == std::string::npos) continue;
    const std::string symbol = line.substr(second + 1);
    const size_t paren = symbol.find('(');
    if (paren == std::string::npos) continue;
    names.insert(symbol.substr(0, paren));
  }
  return names;
}

TEST(ModuleContents, MacosModuleHoldsNoGeometryLibraryRoutine) {
  std::string error;
  const std::set<std::string> names = DefinedFunctions(ModulePath(kModuleMac), error);
  ASSERT_TRUE(error.empty()) << error;
  // The symbol table was read: the module's start function is there.
  ASSERT_TRUE(names.count("PluginStart")) << "symbol table of the macOS module not read";
  for (const char* routine : kLibraryRoutines) EXPECT_EQ(names.count(routine), 0u) << routine;
}

TEST(ModuleContents, EveryModuleHoldsTheTracersOwnGeometryRoutines) {
  for (const char* module : {kModuleMac, kModuleR20, kModuleR21, kModuleR23}) {
    std::string error;
    const std::set<std::string> names = DefinedFunctions(ModulePath(module), error);
    ASSERT_TRUE(error.empty()) << error;
    for (const char* routine : {"RandomNext01", "AngleAtVertexDeg", "PlanePlaneIntersection"})
      EXPECT_EQ(names.count(routine), 1u) << module << ": " << routine;
  }
}

TEST(ModuleContents, WindowsModulesHoldEveryGeometryLibraryRoutine) {
  for (const char* module : {kModuleR20, kModuleR21, kModuleR23}) {
    std::string error;
    const std::set<std::string> names = DefinedFunctions(ModulePath(module), error);
    ASSERT_TRUE(error.empty()) << error;
    for (const char* routine : kLibraryRoutines) EXPECT_EQ(names.count(routine), 1u) << module << ": " << routine;
  }
}

}  // namespace
