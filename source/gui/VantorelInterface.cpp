// The generator's parameter interface, built at run time: three tabs with their groups, separators and entries,
// in a fixed order. A few parameter values decide which entries exist (the source list, the emitter link, the
// budget entries of the current mode, the surface-angle entries and the self-reference warning).
#include <initializer_list>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "VantorelNoThrow.h"

using namespace vantorel;

namespace {

// Layout ids: groups and separators hold no value.
enum LayoutId : Int32 {
  SourceGroup = 2034,
  OrientationGroup = 2036,
  FooterGroup = 2037,
  SplineGroup = 2038,
  BevelGroup = 2047,
  BudgetGroup = 2062,
  OffsetGroup = 2063,
  AngleGroup = 2065,
  SeedGroup = 2079,
  SelectionGroup = 2081,
  AdvancedGroup = 2111,
  HelpGroup = 2119,
  DirectionGroup = 2124,
  TechnicalGroup = 2137,
  MultiplierFieldGroup = 2144,
  TerminatorGroup = 2156,
  EmitterLinkGroup = 2158,
  ColorizeGroup = 2162,
  ForceGroup = 2165,
  MultiplyGroup = 2166,

  // Separators and spacers. Each id ending in Spacer is submitted without a line (Separator with
  // false), and the others with one.
  OffsetSeparator = 2026,
  OrientationSpacer = 2030,
  SourceSeparator = 2053,
  EmitterSeparator = 2061,
  BudgetSeparator = 2064,
  AlignSeparator = 2066,
  SeedSeparator = 2073,
  SelectionSpacer = 2083,
  BevelSeparator = 2087,
  SourceGeometrySeparator = 2128,
  AdvancedSeparator = 2129,
  SurfaceSeparator = 2131,
  SeeNormalsSeparator = 2132,
  TerminatorSeparator = 2134,
  OrientationLinkSpacer = 2154,
  // These two ids sit in the Spline tab, above the Explode Segments and Enable entries.
  InterpolationSeparator = 10003,
  ExplodeSeparator = 10004,
};

// Host settings whose effect the host defines; the interface sets them as the host's own objects do.
constexpr Int32 kHostKey39 = 39;
constexpr Int32 kHostKey40 = 40;
// In/exclude list settings.
constexpr Int32 kInExcludeKey2065 = 2065;
constexpr Int32 kInExcludeKey2000 = 2000;
constexpr Int32 kInExcludeKey2066 = 2066;
constexpr Int32 kInExcludeKey2068 = 2068;
// Field list settings.
constexpr Int32 kFieldListKey316 = 440000316;
constexpr Int32 kFieldListKey317 = 440000317;
constexpr Int32 kFieldListKey336 = 440000336;

// Type ids that links and lists accept.
constexpr Int32 kAcceptAnyObject = 5155;
constexpr Int32 kAcceptMatrixObject = 1018545;
constexpr Int32 kAcceptPolygonSelectionTag = 5673;
constexpr Int32 kAcceptTagToSegments = 5694;

// One degree in radians (π/180). It is the step of every angle entry.
constexpr Float kDegree = 0.017453292519943295;
// π/2 radians. It is the slider end of the angle entries and the hard maximum of the intermediate
// angle.
constexpr Float kQuarterTurn = 1.5707963267948966;
// 200π radians, a hundred full turns. It is the hard limit of Random and, negated, the lower limit
// of Tilt.
constexpr Float kHundredTurns = 628.3185307179587;

// ---- settings helpers ----
void Name(BaseContainer& s, const char* label) { s.SetString(DESC_NAME, String(label)); }
void Gui(BaseContainer& s, Int32 gui) { s.SetInt32(DESC_CUSTOMGUI, gui); }
void ScaleH(BaseContainer& s, Bool on = true) { s.SetBool(DESC_SCALEH, on); }
void Columns(BaseContainer& s, Int32 n) { s.SetInt32(DESC_COLUMNS, n); }
// Groups and tabs: open (1) or closed (0).
void Open(BaseContainer& s, Bool open) { s.SetInt32(DESC_DEFAULT, open ? 1 : 0); }
// Most entries with a cycle or a check box set both keys. Count sets only key 39.
void Host3940(BaseContainer& s) {
  s.SetBool(kHostKey39, false);
  s.SetBool(kHostKey40, true);
}
void Collapse(BaseContainer& s, Int32 owner) { s.SetInt32(DESC_PARENT_COLLAPSE, owner); }
void Unit(BaseContainer& s, Int32 unit) { s.SetInt32(DESC_UNIT, unit); }
// Lengths were first declared plain numbers and then lengths; the second write stands.
void LengthUnit(BaseContainer& s) {
  Unit(s, DESC_UNIT_FLOAT);
  Unit(s, DESC_UNIT_METER);
}
// DESC_MIN and DESC_MAX bound what may be typed, and FloatSlider only sets the slider's travel.
// For example, Length slides over 0 to 10000 but accepts values from -100000000 to 100000000.
void FloatLimits(BaseContainer& s, Float lo, Float hi, Float step) {
  s.SetFloat(DESC_MIN, lo);
  s.SetFloat(DESC_MAX, hi);
  s.SetFloat(DESC_STEP, step);
}
void FloatSlider(BaseContainer& s, Float lo, Float hi) {
  s.SetFloat(DESC_MINSLIDER, lo);
  s.SetFloat(DESC_MAXSLIDER, hi);
}
void IntLimits(BaseContainer& s, Int32 lo, Int32 hi) {
  s.SetInt32(DESC_MIN, lo);
  s.SetInt32(DESC_MAX, hi);
}
void IntSlider(BaseContainer& s, Int32 lo, Int32 hi) {
  s.SetInt32(DESC_MINSLIDER, lo);
  s.SetInt32(DESC_MAXSLIDER, hi);
}
// Seeds are integers whose limits the interface takes as numbers.
void SeedLimits(BaseContainer& s) {
  // Seeds may be typed from 0 to 10,000,000 in whole steps. The dice buttons only produce values
  // below 100000, which is well inside this range.
  FloatLimits(s, 0.0, 10000000.0, 1.0);
  Unit(s, DESC_UNIT_LONG);
}
// The accepted type id is the key and the value is an empty string. Writing DESC_ACCEPT replaces
// any earlier list, so each entry accepts exactly the one type passed here.
void Accept(BaseContainer& s, Int32 type) {
  BaseContainer accept;
  accept.InsData(type, GeData(String()));
  s.SetContainer(DESC_ACCEPT, accept);
}
struct CycleEntry {
  Int32 value;
  const char* label;
};
// Each label is stored under its value as key, so the value a choice writes does not depend on its
// position. Entries are written in the order given, which differs from numeric order in
// Orientation (6 and 7 first) and Multiply (3 before 2).
void Cycle(BaseContainer& s, std::initializer_list<CycleEntry> entries) {
  BaseContainer cycle;
  for (const CycleEntry& e : entries) cycle.SetString(e.value, String(e.label));
  s.SetContainer(DESC_CYCLE, cycle);
}
// The separator gui is set on every separator. line chooses between a ruled separator and a plain
// spacer.
void SeparatorLine(BaseContainer& s, Bool line) {
  Gui(s, CUSTOMGUI_SEPARATOR);
  s.SetBool(DESC_SEPARATORLINE, line);
}
// A bitmap button's image comes from the button-image message; its switch is set on and then off.
void BitmapButton(BaseContainer& s) {
  Name(s, "");
  Gui(s, CUSTOMGUI_BITMAPBUTTON);
  s.SetBool(BITMAPBUTTON_BUTTON, true);
  s.SetBool(BITMAPBUTTON_BUTTON, false);
}
void Button(BaseContainer& s, const char* label) {
  Name(s, label);
  Gui(s, CUSTOMGUI_BUTTON);
}

// The DTYPE_GROUP level turns an id into a parent reference. Every group an entry hangs under is
// named through this.
DescID Group(Int32 id) { return DescID(DescLevel(id, DTYPE_GROUP, 0)); }
// The three tabs are parented to this level, which holds the plugin id and a zero type.
DescID TabParent() { return DescID(DescLevel(ID_QPXVANTOREL, 0, 0)); }

// Submits entries to the description in order. Only the entry asked for is submitted when the host asks for
// one id; once the host refuses an entry, nothing more is submitted.
class DescriptionWriter {
 public:
  // single is null when the host asks for the whole description. Otherwise it points at the one id
  // to submit.
  DescriptionWriter(Description* description, const DescID* single) : description_(description), single_(single) {}

  template <typename Fill>
  void Add(Int32 id, Int32 dtype, const DescID& parent, Fill&& fill) {
    // A refusal is final. Every later Add on this writer returns here without running fill.
    if (refused_) return;
    const DescID entry(DescLevel(id, dtype, 0));
    // When one id is asked for, every other entry is skipped before its settings are built, so
    // fill never runs for it.
    if (single_ && !entry.IsPartOf(*single_, nullptr)) return;
    BaseContainer settings = dtype == DTYPE_SEPARATOR ? BaseContainer() : GetCustomDataTypeDefault(dtype);
    fill(settings);
    // SetParameter returning false sets refused_. GetDDescription checks that flag after all tabs
    // are written.
    if (!description_->SetParameter(entry, settings, parent)) refused_ = true;
  }
  void Separator(Int32 id, const DescID& parent, Bool line) {
    Add(id, DTYPE_SEPARATOR, parent, [&](BaseContainer& s) { SeparatorLine(s, line); });
  }
  Bool Refused() const { return refused_; }

 private:
  Description* description_;
  const DescID* single_;
  Bool refused_ = false;
};

// Reads the values that shape the tab first, so the entries match the current parameters. For
// example, Orientation 7 with LengthMode 1 gives the matrix link, Create, Visualize, and the
// Count, Growth, Offset and Rate entries. Orientation 4 gives Create Matrix and no link.
void AddMainTab(DescriptionWriter& d, const BaseContainer& bc) {
  const Int32 sourceGeo = bc.GetInt32(SourceGeo, 0);
  const Int32 orientation = bc.GetInt32(Orientation, 0);
  const Bool linkedEmitter = orientation == 6 || orientation == 7;
  // LengthMode 0 means Total Length, and any other value means Count.
  const Bool lengthMode = bc.GetInt32(LengthMode, 0) == 0;
  // AngleMode 0 is From Surface. Init starts it at 1, which is Random.
  const Bool surfaceAngle = bc.GetInt32(AngleMode, 0) == 0;
  const DescID main = Group(MainTab);

  // DESC_DEFAULT is written as a float and then as a bool under the same key, so the bool is what
  // stays.
  d.Add(MainTab, DTYPE_GROUP, TabParent(), [](BaseContainer& s) {
    Name(s, "Vantorel");
    Columns(s, 1);
    s.SetFloat(DESC_DEFAULT, 1.0);
    s.SetBool(DESC_DEFAULT, true);
    ScaleH(s);
  });
  d.Add(SeedGroup, DTYPE_GROUP, main, [](BaseContainer& s) {
    Columns(s, 5);
    ScaleH(s);
  });
  d.Add(Seed, DTYPE_LONG, Group(SeedGroup), [](BaseContainer& s) {
    Name(s, "Seed            ");
    Gui(s, CUSTOMGUI_LONG);
    SeedLimits(s);
  });
  d.Add(RandomizeSeed, DTYPE_BUTTON, Group(SeedGroup), [](BaseContainer& s) { BitmapButton(s); });
  // Hide Sources exists only while Source Geo is Objects (1), and it sits in the seed row beside
  // the dice button.
  if (sourceGeo == 1) d.Add(HideSources, DTYPE_BUTTON, Group(SeedGroup), [](BaseContainer& s) { Button(s, "Hide Sources"); });
  d.Separator(SeedSeparator, main, true);

  d.Add(SourceGroup, DTYPE_GROUP, main, [](BaseContainer& s) {
    Columns(s, 1);
    Open(s, true);
    ScaleH(s);
  });
  // Parented to the main tab, not to SourceGroup, like the other entries of this block.
  d.Add(SourceGeo, DTYPE_LONG, main, [](BaseContainer& s) {
    Name(s, "Source Geo ");
    Gui(s, CUSTOMGUI_CYCLEBUTTON);
    Host3940(s);
    Cycle(s, {{0, "    Children   "}, {1, "Objects"}});
  });
  // The object list is offered only in Objects mode. In Children mode (0) it is left out of the
  // description.
  if (sourceGeo == 1) {
    d.Add(SourceObjects, vantorel::CUSTOMDATATYPE_INEXCLUDE_LIST, main, [](BaseContainer& s) {
      Name(s, "Objects");
      s.SetInt32(kInExcludeKey2065, 0);
      s.SetInt32(kInExcludeKey2000, 1);
      Accept(s, kAcceptAnyObject);
      s.SetBool(DESC_GUIOPEN, false);
      s.SetBool(kInExcludeKey2066, true);
      s.SetInt32(kInExcludeKey2068, 150);
    });
  }
  d.Separator(SourceSeparator, main, true);

  // Emitters: the orientation, and for linked emitters the link with its Create button.
  d.Add(OrientationGroup, DTYPE_GROUP, main, [](BaseContainer& s) {
    Columns(s, 3);
    Open(s, true);
    ScaleH(s, false);
  });
  d.Add(Orientation, DTYPE_LONG, Group(OrientationGroup), [](BaseContainer& s) {
    Name(s, "Orientation  ");
    Host3940(s);
    // Values 6 and 7 match the object and matrix cases that CollectEmitters and EmissionAxisFor
    // treat as linked emitters. Init starts at 4 (Z+).
    Cycle(s, {{6, "Object (Z+)"}, {7, "Matrix (Z+)"}, {-1, ""}, {0, "X+"}, {1, "X-"}, {2, "Y+"}, {3, "Y-"},
              {4, "Z+"}, {5, "Z-"}});
  });
  // Both branches submit the same button id CreateMatrix, so exactly one Create button exists:
  // labelled Create Matrix beside the orientation, or Create beside the link.
  if (!linkedEmitter) {
    d.Add(CreateMatrix, DTYPE_BUTTON, Group(OrientationGroup), [](BaseContainer& s) { Button(s, "Create Matrix"); });
    d.Separator(OrientationSpacer, Group(OrientationGroup), false);
  } else {
    d.Separator(OrientationSpacer, Group(OrientationGroup), false);
    d.Separator(OrientationLinkSpacer, Group(OrientationGroup), false);
  }
  d.Add(EmitterLinkGroup, DTYPE_GROUP, main, [](BaseContainer& s) {
    Columns(s, 3);
    Open(s, true);
    ScaleH(s, false);
  });
  // Only the link that matches the orientation is offered. Object mode accepts any object, and
  // matrix mode accepts only the Matrix object type.
  if (orientation == 6) {
    d.Add(EmitterObjectLink, DTYPE_BASELISTLINK, Group(EmitterLinkGroup), [](BaseContainer& s) {
      Name(s, "Link");
      Accept(s, kAcceptAnyObject);
      ScaleH(s);
    });
  }
  if (orientation == 7) {
    d.Add(EmitterMatrixLink, DTYPE_BASELISTLINK, Group(EmitterLinkGroup), [](BaseContainer& s) {
      Name(s, "Link");
      Accept(s, kAcceptMatrixObject);
      ScaleH(s);
    });
  }
  if (linkedEmitter) d.Add(CreateMatrix, DTYPE_BUTTON, Group(EmitterLinkGroup), [](BaseContainer& s) { Button(s, "Create"); });
  // Matrix mode alone offers Visualize, which Draw reads to show the matrix guide lines.
  if (orientation == 7) {
    d.Add(VisualizeMatrix, DTYPE_BOOL, Group(EmitterLinkGroup), [](BaseContainer& s) {
      Name(s, "Visualize");
      Host3940(s);
    });
  }
  d.Separator(EmitterSeparator, main, true);

  // Budget: a total length or a number of bounces, each owning a fold with its growth, offset and rate.
  d.Add(BudgetGroup, DTYPE_GROUP, main, [](BaseContainer& s) {
    Columns(s, 1);
    Open(s, true);
    ScaleH(s);
  });
  d.Add(LengthMode, DTYPE_LONG, main, [](BaseContainer& s) {
    Name(s, "Mode");
    Gui(s, CUSTOMGUI_CYCLEBUTTON);
    Host3940(s);
    Cycle(s, {{0, "   Total Length  "}, {1, "  Count  "}});
  });
  // Length carries the fold (parent collapse -1) and Growth hangs under it. In Count mode, Count
  // and CountGrowth take these roles.
  if (lengthMode) {
    d.Add(Length, DTYPE_REAL, main, [](BaseContainer& s) {
      Name(s, "Length");
      Gui(s, CUSTOMGUI_REALSLIDER);
      Collapse(s, -1);
      FloatLimits(s, -100000000.0, 100000000.0, 1.0);
      FloatSlider(s, 0.0, 10000.0);
      LengthUnit(s);
    });
    d.Add(LengthGrowth, DTYPE_REAL, main, [](BaseContainer& s) {
      Name(s, "Growth");
      Gui(s, CUSTOMGUI_REALSLIDER);
      Collapse(s, Length);
      FloatLimits(s, -1000000.0, 1000000.0, 1.0);
      FloatSlider(s, 0.0, 10000.0);
      LengthUnit(s);
    });
  } else {
    d.Add(Count, DTYPE_LONG, main, [](BaseContainer& s) {
      Name(s, "Count");
      Gui(s, CUSTOMGUI_LONGSLIDER);
      Collapse(s, -1);
      s.SetBool(kHostKey39, false);
      IntLimits(s, -100000000, 100000000);
      IntSlider(s, 0, 100);
    });
    d.Add(CountGrowth, DTYPE_LONG, main, [](BaseContainer& s) {
      Name(s, "Growth");
      Gui(s, CUSTOMGUI_LONGSLIDER);
      Collapse(s, Count);
      Host3940(s);
      IntLimits(s, -1000000, 1000000);
      IntSlider(s, 0, 100);
    });
  }
  // In Length mode the offset group hangs under the main tab. In Count mode it hangs under
  // BudgetGroup, and the separator, group, Offset and Rate all fold under the budget entry of
  // their mode.
  if (lengthMode) {
    d.Add(OffsetSeparator, DTYPE_SEPARATOR, main, [](BaseContainer& s) {
      SeparatorLine(s, true);
      Collapse(s, Length);
    });
    d.Add(OffsetGroup, DTYPE_GROUP, main, [](BaseContainer& s) {
      Columns(s, 1);
      Open(s, true);
      ScaleH(s);
      Collapse(s, Length);
    });
    d.Add(LengthOffset, DTYPE_REAL, main, [](BaseContainer& s) {
      Name(s, "Offset");
      Gui(s, CUSTOMGUI_REALSLIDER);
      Collapse(s, Length);
      FloatLimits(s, -100000000.0, 100000000.0, 1.0);
      FloatSlider(s, 0.0, 10000.0);
      LengthUnit(s);
    });
    d.Add(LengthOffsetRate, DTYPE_REAL, main, [](BaseContainer& s) {
      Name(s, "Rate");
      Gui(s, CUSTOMGUI_REALSLIDER);
      Collapse(s, Length);
      FloatLimits(s, -100000.0, 100000.0, 1.0);
      FloatSlider(s, 0.0, 10000.0);
      LengthUnit(s);
    });
  } else {
    d.Add(OffsetSeparator, DTYPE_SEPARATOR, main, [](BaseContainer& s) {
      SeparatorLine(s, true);
      Collapse(s, Count);
    });
    d.Add(OffsetGroup, DTYPE_GROUP, Group(BudgetGroup), [](BaseContainer& s) {
      Columns(s, 1);
      Open(s, true);
      ScaleH(s);
      Collapse(s, Count);
    });
    d.Add(CountOffset, DTYPE_LONG, main, [](BaseContainer& s) {
      Name(s, "Offset");
      Gui(s, CUSTOMGUI_LONGSLIDER);
      Collapse(s, Count);
      Host3940(s);
      IntLimits(s, -100000, 100000);
      IntSlider(s, 0, 100);
    });
    d.Add(CountOffsetRate, DTYPE_LONG, main, [](BaseContainer& s) {
      Name(s, "Rate");
      Gui(s, CUSTOMGUI_LONGSLIDER);
      Collapse(s, Count);
      Host3940(s);
      IntLimits(s, -100000, 100000);
      IntSlider(s, 0, 100);
    });
  }
  d.Separator(BudgetSeparator, main, true);

  // Angles and alignment.
  d.Add(AngleGroup, DTYPE_GROUP, main, [](BaseContainer& s) {
    Columns(s, 1);
    Open(s, true);
    ScaleH(s);
  });
  // Random (1) is listed first although its value is higher, so the cycle does not follow numeric
  // order.
  d.Add(AngleMode, DTYPE_LONG, main, [](BaseContainer& s) {
    Name(s, "Angle");
    Gui(s, CUSTOMGUI_CYCLEBUTTON);
    Host3940(s);
    Cycle(s, {{1, " Random"}, {0, " From Surface  "}});
  });
  // Limits run from 0 to a hundred turns in one-degree steps. The slider covers only 0 to 90
  // degrees.
  d.Add(RandomAngle, DTYPE_REAL, main, [](BaseContainer& s) {
    Name(s, "Random");
    Gui(s, CUSTOMGUI_REALSLIDER);
    FloatLimits(s, 0.0, kHundredTurns, kDegree);
    FloatSlider(s, 0.0, kQuarterTurn);
    Unit(s, DESC_UNIT_DEGREE);
  });
  // Tilt and Relative To Surface exist only in From Surface mode (AngleMode 0) and vanish in
  // Random mode.
  if (surfaceAngle) {
    d.Add(Tilt, DTYPE_REAL, main, [](BaseContainer& s) {
      Name(s, "Tilt");
      Gui(s, CUSTOMGUI_REALSLIDER);
      FloatLimits(s, -kHundredTurns, kHundredTurns, kDegree);
      FloatSlider(s, 0.0, kQuarterTurn);
      Unit(s, DESC_UNIT_DEGREE);
    });
    d.Add(RelativeToSurface, DTYPE_BOOL, main, [](BaseContainer& s) {
      Name(s, "Relative To Surface");
      Host3940(s);
    });
  }
  d.Add(Align, DTYPE_LONG, main, [](BaseContainer& s) {
    Name(s, "Align");
    Gui(s, CUSTOMGUI_CYCLEBUTTON);
    Host3940(s);
    Cycle(s, {{0, "       Surface      "}, {1, "       Normal      "}});
  });
  // Stored from 0 to 1 and shown as 0 to 100 percent in steps of 1 percent.
  d.Add(Alignment, DTYPE_REAL, main, [](BaseContainer& s) {
    Name(s, "Alignment   ");
    Gui(s, CUSTOMGUI_REALSLIDER);
    FloatLimits(s, 0.0, 1.0, 0.01);
    FloatSlider(s, 0.0, 1.0);
    Unit(s, DESC_UNIT_PERCENT);
  });
  d.Separator(AlignSeparator, main, true);

  // Footer: help and examples.
  d.Add(FooterGroup, DTYPE_GROUP, main, [](BaseContainer& s) {
    Columns(s, 2);
    Open(s, true);
    ScaleH(s);
  });
  d.Add(HelpGroup, DTYPE_GROUP, main, [](BaseContainer& s) {
    Columns(s, 4);
    Open(s, true);
    ScaleH(s);
  });
  d.Add(HelpButton, DTYPE_BUTTON, Group(HelpGroup), [](BaseContainer& s) { Button(s, "?"); });
  d.Add(ExamplesButton, DTYPE_BUTTON, Group(HelpGroup), [](BaseContainer& s) { Button(s, "Examples"); });
  d.Separator(SourceSeparator, main, true);
}

// Builds the Modify tab. The only value it reads is FieldSamplingState, which decides whether the
// self-reference warning appears. Every other entry is always submitted.
void AddModifyTab(DescriptionWriter& d, const BaseContainer& bc) {
  // The warning appears for FieldSamplingState 3 and above. Init starts the state at 0.
  const Bool selfReference = bc.GetInt32(FieldSamplingState, 0) >= 3;
  const DescID modify = Group(ModifyTab);

  d.Add(ModifyTab, DTYPE_GROUP, TabParent(), [](BaseContainer& s) {
    Name(s, "Modify");
    Columns(s, 1);
    Open(s, false);
    ScaleH(s);
  });
  d.Add(TimeOffset, DTYPE_TIME, modify, [](BaseContainer& s) {
    Name(s, "Time Offset");
    s.SetTime(DESC_DEFAULT, BaseTime(0.0));
  });
  d.Add(PointCap, DTYPE_LONG, modify, [](BaseContainer& s) {
    Name(s, "Point Cap");
    s.SetInt32(DESC_MIN, 0);
    s.SetInt32(DESC_STEP, 1);
    Unit(s, 15);  // an early integer code, replaced at once
    Unit(s, DESC_UNIT_LONG);
    s.SetInt32(DESC_DEFAULT, 5);
  });

  // Source geometry: surface offset, shell and the polygon selection.
  d.Add(SourceGeometrySeparator, DTYPE_SEPARATOR, modify, [](BaseContainer& s) {
    Name(s, "Source Geometry");
    Gui(s, CUSTOMGUI_SEPARATOR);
  });
  d.Add(SurfaceOffset, DTYPE_REAL, modify, [](BaseContainer& s) {
    Name(s, "Surface Offset   ");
    Gui(s, CUSTOMGUI_REALSLIDER);
    FloatLimits(s, -100000.0, 100000.0, 0.1);
    FloatSlider(s, 0.0, 10.0);
    LengthUnit(s);
  });
  d.Add(Shell, DTYPE_REAL, modify, [](BaseContainer& s) {
    Name(s, "Shell");
    Gui(s, CUSTOMGUI_REALSLIDER);
    FloatLimits(s, 0.0, 100000.0, 0.1);
    FloatSlider(s, 0.0, 10.0);
    LengthUnit(s);
  });
  // Draw reads this flag to show the outer and inner surface points.
  d.Add(VisualizeSurface, DTYPE_BOOL, modify, [](BaseContainer& s) {
    Name(s, "Visualize");
    Host3940(s);
  });
  d.Separator(SurfaceSeparator, modify, true);
  d.Add(SeeNormals, DTYPE_LONG, modify, [](BaseContainer& s) {
    Name(s, "See Normals");
    Gui(s, CUSTOMGUI_CYCLEBUTTON);
    Host3940(s);
    Cycle(s, {{0, "Both"}, {1, "Front"}, {2, "Back"}});
  });
  d.Separator(SeeNormalsSeparator, modify, true);
  d.Add(SelectionGroup, DTYPE_GROUP, modify, [](BaseContainer& s) {
    Columns(s, 3);
    Open(s, true);
    ScaleH(s);
  });
  d.Add(PolygonSelection, DTYPE_BASELISTLINK, Group(SelectionGroup), [](BaseContainer& s) {
    Name(s, "Polygon Selection");
    Accept(s, kAcceptPolygonSelectionTag);
    ScaleH(s);
    Host3940(s);
  });
  d.Add(CreateSelection, DTYPE_BUTTON, Group(SelectionGroup), [](BaseContainer& s) { Button(s, "Create"); });
  d.Separator(SelectionSpacer, Group(SelectionGroup), false);

  // Advanced: bevel, terminator, direction force, multiplier field, technical settings.
  d.Add(AdvancedGroup, DTYPE_GROUP, modify, [](BaseContainer& s) {
    Columns(s, 2);
    Open(s, true);
    ScaleH(s);
  });
  d.Add(AdvancedSeparator, DTYPE_SEPARATOR, modify, [](BaseContainer& s) {
    Name(s, "Advanced Vantorel");
    Gui(s, CUSTOMGUI_SEPARATOR);
  });
  d.Add(BevelGroup, DTYPE_GROUP, modify, [](BaseContainer& s) {
    Columns(s, 3);
    Open(s, true);
    ScaleH(s);
  });
  // From 0 to π radians, shown as 0 to 180 degrees in one-degree steps.
  d.Add(BevelThreshold, DTYPE_REAL, Group(BevelGroup), [](BaseContainer& s) {
    Name(s, " Bevel Threshold   ");
    Gui(s, CUSTOMGUI_REAL);
    FloatLimits(s, 0.0, PI, kDegree);
    Unit(s, DESC_UNIT_DEGREE);
  });
  d.Add(BevelRadius, DTYPE_REAL, Group(BevelGroup), [](BaseContainer& s) {
    Name(s, "Radius");
    Gui(s, CUSTOMGUI_REAL);
    s.SetFloat(DESC_MIN, 0.0);
    s.SetFloat(DESC_STEP, 1.0);
    Unit(s, DESC_UNIT_METER);
  });
  d.Add(BevelSeparator, DTYPE_SEPARATOR, modify, [](BaseContainer& s) {
    SeparatorLine(s, true);
    ScaleH(s);
  });
  d.Add(TerminatorGroup, DTYPE_GROUP, modify, [](BaseContainer& s) {
    Columns(s, 2);
    Open(s, true);
    ScaleH(s);
  });
  d.Add(TerminatorObject, DTYPE_BASELISTLINK, Group(TerminatorGroup), [](BaseContainer& s) {
    Name(s, "Terminator Object");
    Accept(s, kAcceptAnyObject);
    ScaleH(s);
    Host3940(s);
  });
  d.Add(BackStep, DTYPE_BOOL, Group(TerminatorGroup), [](BaseContainer& s) {
    Name(s, "Back Step");
    Host3940(s);
  });
  d.Add(TerminatorSeparator, DTYPE_SEPARATOR, modify, [](BaseContainer& s) {
    SeparatorLine(s, true);
    ScaleH(s);
  });
  d.Add(DirectionGroup, DTYPE_GROUP, modify, [](BaseContainer& s) {
    Columns(s, 2);
    Open(s, true);
    ScaleH(s);
  });
  d.Add(DirectionLink, DTYPE_BASELISTLINK, Group(DirectionGroup), [](BaseContainer& s) {
    Name(s, "Direction Link        ");
    Accept(s, kAcceptAnyObject);
    ScaleH(s);
  });
  d.Add(CreateDirectionNull, DTYPE_BUTTON, Group(DirectionGroup), [](BaseContainer& s) { Button(s, "Create"); });
  d.Add(ForceGroup, DTYPE_GROUP, modify, [](BaseContainer& s) {
    Columns(s, 2);
    Open(s, true);
    ScaleH(s);
  });
  // Stored as a factor and shown in percent, so the slider's 0 to 1 reads 0 to 100 percent.
  // GetDEnabling greys this entry out until a direction object is linked.
  d.Add(Force, DTYPE_REAL, Group(ForceGroup), [](BaseContainer& s) {
    Name(s, "Force                     ");
    Gui(s, CUSTOMGUI_REALSLIDER);
    FloatLimits(s, -100000.0, 100000.0, 0.01);
    FloatSlider(s, 0.0, 1.0);
    Unit(s, DESC_UNIT_PERCENT);
  });
  d.Add(ForceDir, DTYPE_LONG, Group(ForceGroup), [](BaseContainer& s) {
    Name(s, "Dir");
    Host3940(s);
    s.SetBool(DESC_ANIMATE, false);
    Cycle(s, {{0, "Z+"}, {1, "Bidirectional (Z+/ Z-)"}, {2, "Planar XZ (Negate Y)"}});
  });
  d.Add(MultiplierFieldGroup, DTYPE_GROUP, modify, [](BaseContainer& s) {
    Name(s, "Multiplier Field");
    Columns(s, 1);
    Open(s, false);
  });
  // The warning is a bitmap button. GetDParameter supplies its bitmap button data as it does for
  // the dice buttons.
  if (selfReference) {
    d.Add(SelfReferenceWarning, DTYPE_BUTTON, Group(MultiplierFieldGroup), [](BaseContainer& s) { BitmapButton(s); });
  }
  d.Add(MultiplyGroup, DTYPE_GROUP, Group(MultiplierFieldGroup), [](BaseContainer& s) {
    Columns(s, 2);
    Open(s, false);
  });
  d.Add(FieldMultiply, DTYPE_LONG, Group(MultiplyGroup), [](BaseContainer& s) {
    Name(s, "Multiply");
    Gui(s, CUSTOMGUI_CYCLE);
    Host3940(s);
    s.SetBool(DESC_ANIMATE, false);
    // Growth (3) is listed before Offset (2). The value each choice stores is its key, not its
    // position.
    Cycle(s, {{0, "None"}, {1, "Length"}, {3, "Growth"}, {2, "Offset"}, {4, "Rate"}});
  });
  // Init fills this parameter with a freshly allocated field list.
  d.Add(MultiplierField, vantorel::CUSTOMDATATYPE_FIELDLIST, Group(MultiplierFieldGroup), [](BaseContainer& s) {
    Name(s, "Field     ");
    s.SetBool(kFieldListKey316, true);
    s.SetBool(kFieldListKey317, true);
    s.SetBool(kFieldListKey336, true);
    Accept(s, ID_QPXVANTOREL);
    s.SetBool(DESC_ANIMATE, true);
  });
  d.Add(TechnicalGroup, DTYPE_GROUP, modify, [](BaseContainer& s) {
    Name(s, "Technical");
    Columns(s, 1);
    Open(s, false);
  });
  // A non-zero choice enables the unnamed parking vector below, as GetDEnabling decides. Init sets
  // the vector to (-10000, 0, 0).
  d.Add(OnTermination, DTYPE_LONG, Group(TechnicalGroup), [](BaseContainer& s) {
    Name(s, "On Termination");
    Host3940(s);
    s.SetBool(DESC_ANIMATE, false);
    Cycle(s, {{0, "None"}, {1, "Keep a Single Segment"}, {2, "Keep All Segments"}});
  });
  d.Add(ParkingPosition, DTYPE_VECTOR, Group(TechnicalGroup), [](BaseContainer& s) {
    Name(s, "");
    s.SetVector(DESC_MIN, Vector(-10000000.0));
    s.SetVector(DESC_MAX, Vector(10000000.0));
    s.SetVector(DESC_STEP, Vector(1.0));
  });
  // Limited to 0.001 through 50. Init starts both Backtrack and MinimumMovement at 0.1.
  d.Add(Backtrack, DTYPE_REAL, Group(TechnicalGroup), [](BaseContainer& s) {
    Name(s, "Backtrack");
    Gui(s, CUSTOMGUI_REAL);
    FloatLimits(s, 0.001, 50.0, 0.01);
    Unit(s, DESC_UNIT_METER);
  });
}

// Takes no container, because nothing in the Spline tab depends on parameter values; only enabling
// changes with them.
void AddSplineTab(DescriptionWriter& d) {
  const DescID spline = Group(SplineGroup);

  d.Add(SplineTab, DTYPE_GROUP, TabParent(), [](BaseContainer& s) {
    Name(s, "Spline");
    Columns(s, 1);
    Open(s, false);
    ScaleH(s);
  });
  // The remaining spline entries hang under this group, not under the tab itself.
  d.Add(SplineGroup, DTYPE_GROUP, Group(SplineTab), [](BaseContainer& s) {
    Columns(s, 1);
    Open(s, true);
    ScaleH(s);
  });
  d.Add(CloseSpline, DTYPE_BOOL, spline, [](BaseContainer& s) {
    Name(s, "Close Spline");
    Host3940(s);
  });
  d.Add(ReverseSpline, DTYPE_BOOL, spline, [](BaseContainer& s) {
    Name(s, "Reverse");
    Gui(s, CUSTOMGUI_BOOL);
    s.SetBool(DESC_DEFAULT, true);
  });
  d.Separator(ExplodeSeparator, spline, true);
  d.Add(ExplodeSegments, DTYPE_BOOL, spline, [](BaseContainer& s) {
    Name(s, "Explode Segments ");
    Gui(s, CUSTOMGUI_BOOL);
    s.SetBool(DESC_DEFAULT, false);
  });
  d.Add(ColorizeGroup, DTYPE_GROUP, spline, [](BaseContainer& s) {
    Columns(s, 3);
    Open(s, true);
    ScaleH(s);
  });
  // Colorize, its seed and Tag to Segments are enabled only while Explode Segments is on.
  d.Add(Colorize, DTYPE_LONG, Group(ColorizeGroup), [](BaseContainer& s) {
    Name(s, "Colorize                   ");
    Host3940(s);
    s.SetFloat(DESC_DEFAULT, 0.0);
    Cycle(s, {{0, "None"}, {1, "Random"}, {2, "Greyscale"}, {3, "From Matrix"}});
  });
  d.Add(ColorizeSeed, DTYPE_LONG, Group(ColorizeGroup), [](BaseContainer& s) {
    Name(s, "Seed");
    Gui(s, CUSTOMGUI_LONG);
    SeedLimits(s);
  });
  d.Add(RandomizeColorizeSeed, DTYPE_BUTTON, Group(ColorizeGroup), [](BaseContainer& s) { BitmapButton(s); });
  d.Add(TagToSegments, DTYPE_BASELISTLINK, spline, [](BaseContainer& s) {
    Name(s, "Tag to Segments");
    Accept(s, kAcceptTagToSegments);
    ScaleH(s);
  });
  d.Separator(InterpolationSeparator, spline, true);
  // GetDEnabling reads this value with GetInt32 and treats any non-zero value as on. Init stores
  // it as an Int32.
  d.Add(EnableInterpolation, DTYPE_BOOL, spline, [](BaseContainer& s) {
    Name(s, "Enable");
    Gui(s, CUSTOMGUI_BOOL);
    s.SetBool(DESC_DEFAULT, false);
  });
  d.Add(SplineType, DTYPE_LONG, spline, [](BaseContainer& s) {
    Name(s, "Spline Type");
    Host3940(s);
    s.SetFloat(DESC_DEFAULT, 0.0);
    Cycle(s, {{0, "Linear"}, {1, "Cubic"}, {2, "Akima"}, {3, "B-Spline"}, {4, "Bezier"}});
  });
  // Enabling follows this mode. Natural and Uniform enable Number, Adaptive enables Angle,
  // Subdivided enables Angle and Maximum Length, and None enables none of them. For example, with
  // interpolation on and mode 3, only Angle is editable.
  d.Add(IntermediatePoints, DTYPE_LONG, spline, [](BaseContainer& s) {
    Name(s, "Intermediate Points");
    Host3940(s);
    s.SetFloat(DESC_DEFAULT, 3.0);
    Cycle(s, {{0, "None"}, {1, "Natural"}, {2, "Uniform"}, {3, "Adaptive"}, {4, "Subdivided"}});
  });
  d.Add(IntermediateNumber, DTYPE_LONG, spline, [](BaseContainer& s) {
    Name(s, "Number");
    s.SetInt32(DESC_MIN, 0);
    s.SetInt32(DESC_STEP, 1);
    s.SetInt32(DESC_DEFAULT, 8);
  });
  // One settings function serves both submissions below, so the two entries carry the same
  // settings.
  const auto intermediateAngle = [](BaseContainer& s) {
    Name(s, "Angle");
    Gui(s, CUSTOMGUI_REAL);
    FloatLimits(s, 0.0, kQuarterTurn, kDegree);
    Unit(s, DESC_UNIT_DEGREE);
    s.SetFloat(DESC_DEFAULT, 0.08726646259971647);
  };
  // Submitted twice: the host keeps one entry.
  d.Add(IntermediateAngle, DTYPE_REAL, spline, intermediateAngle);
  d.Add(IntermediateAngle, DTYPE_REAL, spline, intermediateAngle);
  d.Add(IntermediateMaxLength, DTYPE_REAL, spline, [](BaseContainer& s) {
    Name(s, "Maximum Length");
    s.SetFloat(DESC_MIN, 0.01);
    s.SetFloat(DESC_STEP, 1.0);
    Unit(s, 19);  // an early number code, replaced at once
    Unit(s, DESC_UNIT_METER);
    s.SetFloat(DESC_DEFAULT, 5.0);
  });
}

}  // namespace

// Loads the registered description of the node type first, then writes the Main, Modify and Spline
// tabs in that order through one writer. Returns false only when the node or the description is
// missing.
bool QPXVantorel::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) {
  return vantorel::AnswerOrFailure(false, [&]() -> bool {
    auto* op = dynamic_cast<BaseList2D*>(node);
    if (!op || !description) return false;
    description->LoadDescription(node->GetType());
    const BaseContainer& bc = *op->GetDataInstance();

    // The host's single id, or null for a full description, restricts every Add in the three tab
    // builders.
    DescriptionWriter writer(description, description->GetSingleDescID());
    AddMainTab(writer, bc);
    AddModifyTab(writer, bc);
    AddSplineTab(writer);
    // A refused entry ends the description where it stands, without the flags that mark it complete.
    if (writer.Refused()) return true;

    // Reached only when no entry was refused. The description is then marked loaded and handed on
    // to the base class.
    flags |= DESCFLAGS_DESC::LOADED | DESCFLAGS_DESC::RECURSIONLOCK;
    return NodeData::GetDDescription(node, description, flags);
  });
}
