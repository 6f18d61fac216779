// The generator's parameter record: the ids under which every setting lives in the object's container. This is
// a stored format: scene files carry these ids, so they never change.
#pragma once

#include "c4d_types.h"

namespace vantorel {

enum ParamId : Int32 {
  // Main tab
  Seed = 2007,
  RandomizeSeed = 2021,
  HideSources = 2118,
  SourceGeo = 2054,
  SourceObjects = 2042,
  Orientation = 2001,
  CreateMatrix = 2022,
  EmitterObjectLink = 2010,
  EmitterMatrixLink = 2045,
  VisualizeMatrix = 2155,
  LengthMode = 2015,
  Length = 2003,
  LengthGrowth = 2060,
  Count = 2013,
  CountGrowth = 2059,
  LengthOffset = 2017,
  LengthOffsetRate = 2018,
  CountOffset = 2019,
  CountOffsetRate = 2020,
  AngleMode = 2067,
  RandomAngle = 2068,
  Tilt = 2086,
  RelativeToSurface = 2101,
  Align = 2051,
  Alignment = 2052,
  HelpButton = 2077,
  ExamplesButton = 2078,

  // Modify tab
  TimeOffset = 2113,
  PointCap = 2092,
  SurfaceOffset = 2126,
  Shell = 2136,
  VisualizeSurface = 2140,
  SeeNormals = 2112,
  PolygonSelection = 2023,
  CreateSelection = 2075,
  BevelThreshold = 2049,
  BevelRadius = 2050,
  TerminatorObject = 2074,
  BackStep = 2157,
  DirectionLink = 2121,
  CreateDirectionNull = 2122,
  Force = 2125,
  ForceDir = 2159,
  SelfReferenceWarning = 2164,
  FieldMultiply = 2127,
  MultiplierField = 440000245,
  OnTermination = 2109,
  ParkingPosition = 2110,
  Backtrack = 2016,

  // Spline tab (1000 to 1005 are the host spline's own ids, copied onto the output)
  CloseSpline = 2024,
  ReverseSpline = 10001,
  ExplodeSegments = 10002,
  Colorize = 2138,
  ColorizeSeed = 2160,
  RandomizeColorizeSeed = 2161,
  TagToSegments = 2139,
  EnableInterpolation = 10000,
  SplineType = 1000,
  IntermediatePoints = 1001,
  SplineClosed = 1002,
  IntermediateNumber = 1003,
  IntermediateAngle = 1004,
  IntermediateMaxLength = 1005,

  // Hidden: never shown, used as switches and state between builds
  TraceOnlyEmitter = 2106,
  SuppressTracing = 2120,
  NegateFieldSamples = 2146,
  FieldSamplingState = 2163,
  BuildScratch0 = 2147,
  BounceStepTime = 2148,
  BuildScratch2 = 2149,
  BuildScratch3 = 2150,
  BuildScratch4 = 2151,
  BounceThresholdCount = 2091,
  StopRandomnessAtPoint = 2099,
  PercentToAdd = 2094,
  ProjectedPointMinDistance = 2090,
  MinimumMovement = 2089,
  NewParallelFix = 2095,
  DebugNullDistance = 2098,
  DebugPrints = 2100,
  Unused2004 = 2004,
  Unused2025 = 2025,
  PathLoopUnused2041 = 2041,
  Unused2093 = 2093,
  Unused2096 = 2096,

  // Layout: tabs (groups and separators belong to the interface)
  MainTab = 2000,
  ModifyTab = 2088,
  SplineTab = 10005,
};

// Custom data types held by parameters.
constexpr Int32 CUSTOMDATATYPE_FIELDLIST = 440000246;
constexpr Int32 CUSTOMDATATYPE_INEXCLUDE_LIST = 1009290;

}  // namespace vantorel
