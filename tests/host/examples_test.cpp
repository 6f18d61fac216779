// Every example scene, run end to end by the host program through the release-23 module, against mirror paths
// worked out by a short reference computation.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "c4d.h"
#include "c4d_primitives.h"
#include "host_test_support.h"
#include "mirror_reference.h"

namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

const Float kDeg = PI / 180.0;

// Runs an example and answers its JSON output.
json RunExample(const char* name, const std::vector<std::string>& extra = {}) {
  TempDir dir(std::string("example_") + name);
  std::vector<std::string> args = {"run", std::string(VANTOREL_SOURCE_DIR) + "/examples/" + name + ".json", "--json", "-"};
  args.insert(args.end(), extra.begin(), extra.end());
  const HostRun run = RunHost(args, dir.path);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? json::parse(run.out) : json();
}

Vector Vec(const json& v) { return Vector(v[0].get<double>(), v[1].get<double>(), v[2].get<double>()); }

Matrix GeneratorMatrix(const json& g) {
  const json& m = g["matrix"];
  return Matrix(Vec(m["offset"]), Vec(m["x"]), Vec(m["y"]), Vec(m["z"]));
}

// The segments of a single-spline output as world-space point lists.
std::vector<std::vector<Vector>> WorldSegments(const json& g) {
  std::vector<std::vector<Vector>> out;
  const json& o = g["output"];
  if (o.is_null() || o["type"] != "spline") {
    ADD_FAILURE() << "no spline output: " << o.dump();
    return out;
  }
  const Matrix mg = GeneratorMatrix(g);
  size_t at = 0;
  for (const json& count : o["segments"]) {
    std::vector<Vector> seg;
    for (int k = 0; k < count.get<int>(); ++k) seg.push_back(mg * Vec(o["points"][at++]));
    out.push_back(seg);
  }
  EXPECT_EQ(at, o["points"].size());
  return out;
}

void ExpectPath(const std::vector<Vector>& actual, const std::vector<Vector>& expected, double tol = 1e-6) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, tol) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, tol) << "point " << i;
    EXPECT_NEAR(actual[i].z, expected[i].z, tol) << "point " << i;
  }
}

size_t CountPoints(const std::vector<std::vector<Vector>>& segments) {
  size_t n = 0;
  for (const auto& s : segments) n += s.size();
  return n;
}

TEST(ExamplesTest, BoxRoomFollowsTheMirrorPath) {
  const json j = RunExample("box-room");
  ASSERT_EQ(j["frames"].size(), 1u);
  const json& g = j["frames"][0]["generators"][0];
  EXPECT_EQ(g["name"], "Vantorel");
  // The emitter: heading -30 and pitch 20 turn +Z to (cos 20 sin 30, sin 20, cos 20 cos 30).
  const Vector start(-100, -80, -200);
  const Vector dir(std::cos(20 * kDeg) * std::sin(30 * kDeg), std::sin(20 * kDeg), std::cos(20 * kDeg) * std::cos(30 * kDeg));
  std::vector<RefTriangle> room;
  AddBox(room, Vector(), Vector(600, 400, 800));
  const std::vector<Vector> expected = MirrorPath(room, start, dir, 4000.0);
  const auto segments = WorldSegments(g);
  ASSERT_EQ(segments.size(), 1u);
  ExpectPath(segments[0], expected);
  // By hand: the far wall z = 400 comes first (600 / 0.8138 = 737.3 before x = 300 at 851.3 and y = 200 at
  // 818.7); the point stays 0.1 short of it along the ray.
  ASSERT_GE(segments[0].size(), 2u);
  EXPECT_NEAR(segments[0][1].z, 400.0 - 0.1 * dir.z, 1e-6);
  EXPECT_NEAR(segments[0][1].x, -100.0 + (600.0 / dir.z - 0.1) * dir.x, 1e-6);
  // The path spends its whole length: the sum of its steps is 4000.
  double length = 0;
  for (size_t i = 1; i < segments[0].size(); ++i) length += (segments[0][i] - segments[0][i - 1]).GetLength();
  EXPECT_NEAR(length, 4000.0, 1e-6);
  EXPECT_EQ(segments[0].size(), 12u);  // start, ten wall hits, the last run
}

TEST(ExamplesTest, TerminatorWithPolygonSelection) {
  const json j = RunExample("terminator-selection");
  const json& g = j["frames"][0]["generators"][0];
  // Only the floor and the ceiling turn the path; the stopper plane at z = 200 ends it.
  std::vector<RefTriangle> scene;
  AddBox(scene, Vector(), Vector(600, 400, 600), {false, false, true, true, false, false});
  AddQuad(scene, Vector(-300, -200, 200), Vector(300, -200, 200), Vector(300, 200, 200), Vector(-300, 200, 200), true);
  const Vector dir(0, std::sin(60 * kDeg), std::cos(60 * kDeg));
  const auto expected = MirrorPath(scene, Vector(0, 0, -250), dir, 3000.0);
  ASSERT_EQ(expected.size(), 4u);  // start, ceiling, floor, stopper
  const auto segments = WorldSegments(g);
  ASSERT_EQ(segments.size(), 1u);
  ExpectPath(segments[0], expected);
  EXPECT_NEAR(segments[0][3].z, 200.0 - 0.1 * dir.z, 1e-6);
}

TEST(ExamplesTest, SphereInCubeFromAGridMatrix) {
  const json j = RunExample("sphere-in-cube");
  const json& g = j["frames"][0]["generators"][0];
  std::vector<RefTriangle> scene;
  AddBox(scene, Vector(), Vector(800, 800, 800));
  BaseObject* sphere = BaseObject::Alloc(Osphere);
  sphere->GetDataInstance()->SetFloat(PRIM_SPHERE_RAD, 150.0);
  sphere->GetDataInstance()->SetInt32(PRIM_SPHERE_SUB, 32);
  PolygonObject* mesh = BuildPrimitiveMesh(sphere);
  ASSERT_NE(mesh, nullptr);
  for (const CPolygon& p : mesh->Polygons()) {
    const auto& pt = mesh->Points();
    if (p.IsTriangle()) scene.push_back({pt[p.a], pt[p.b], pt[p.c]});
    else AddQuad(scene, pt[p.a], pt[p.b], pt[p.c], pt[p.d]);
  }
  BaseObject* m = mesh;
  BaseObject::Free(m);
  BaseObject::Free(sphere);

  // The Matrix object: heading -10, pitch 5; its clones emit along its Z axis from a 3 x 3 grid, x fastest. In
  // the host's sense heading h turns X to (cos h, 0, sin h), and heading with pitch p turns Y to
  // (sin p sin h, cos p, -sin p cos h) and Z to (-cos p sin h, sin p, cos p cos h).
  const Float h = -10 * kDeg, p = 5 * kDeg;
  const Vector X(std::cos(h), 0, std::sin(h));
  const Vector Y(std::sin(p) * std::sin(h), std::cos(p), -std::sin(p) * std::cos(h));
  const Vector Z(-std::cos(p) * std::sin(h), std::sin(p), std::cos(p) * std::cos(h));
  const auto segments = WorldSegments(g);
  ASSERT_EQ(segments.size(), 9u);
  size_t points = 0;
  for (int k = 0; k < 9; ++k) {
    const Vector at = Vector(0, 0, -300) + X * (90.0 * (k % 3 - 1)) + Y * (90.0 * (k / 3 - 1));
    const auto expected = MirrorPath(scene, at, Z, 2500.0);
    SCOPED_TRACE("clone " + std::to_string(k));
    ExpectPath(segments[k], expected, 1e-5);
    points += expected.size();
  }
  EXPECT_EQ(CountPoints(segments), points);
}

TEST(ExamplesTest, BudgetGrowsOverFramesWithTheField) {
  const json j = RunExample("growing-budget");
  ASSERT_EQ(j["frames"].size(), 31u);
  std::vector<RefTriangle> room;
  AddBox(room, Vector(), Vector(700, 500, 800));
  const Vector dir(0, std::sin(35 * kDeg), std::cos(35 * kDeg));
  size_t lastPoints = 0;
  for (int f = 0; f <= 30; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const json& g = j["frames"][f]["generators"][0];
    EXPECT_EQ(j["frames"][f]["frame"], f);
    const auto segments = WorldSegments(g);
    ASSERT_EQ(segments.size(), 5u);
    for (int k = 0; k < 5; ++k) {
      // The linear field rises from x = -250 to x = 250; it scales the growth of 1500 per second.
      const double x = 100.0 * (k - 2);
      const double w = (x + 250.0) / 500.0;
      const double length = 100.0 + 1500.0 * (f / 30.0) * w;
      ExpectPath(segments[k], MirrorPath(room, Vector(x, -150, -300), dir, length), 1e-6);
    }
    EXPECT_GE(CountPoints(segments), lastPoints);
    lastPoints = CountPoints(segments);
  }
  EXPECT_EQ(CountPoints(WorldSegments(j["frames"][0]["generators"][0])), 10u);  // one straight run per path
}

}  // namespace
