// Parameter descriptions: the entries (tabs, groups, separators, parameters) that the attribute manager shows
// for a node, each an id, a settings container and a parent. A node's plug-in fills one in GetDDescription.
#pragma once

#include <functional>
#include <vector>

#include "c4d_baselist.h"
#include "c4d_nodedata.h"

// Data types of description entries (the value types of c4d_basecontainer.h plus the layout kinds); custom
// data types use their own type ids.
enum : Int32 {
  DTYPE_NONE = 0,
  DTYPE_GROUP = 1,
  DTYPE_BUTTON = 8,
  DTYPE_SEPARATOR = 11,
  DTYPE_LONG = 15,
  DTYPE_REAL = 19,
  DTYPE_TIME = 22,
  DTYPE_VECTOR = 23,
  DTYPE_BASELISTLINK = 133,
  DTYPE_BOOL = 400006001,
};

// Keys of an entry's settings container.
enum : Int32 {
  DESC_NAME = 1,
  DESC_MIN = 5,
  DESC_MAX = 6,
  DESC_STEP = 9,
  DESC_ANIMATE = 10,
  DESC_UNIT = 12,
  DESC_CYCLE = 14,
  DESC_DEFAULT = 16,
  DESC_ACCEPT = 17,
  DESC_SEPARATORLINE = 18,
  DESC_CUSTOMGUI = 21,
  DESC_COLUMNS = 22,
  DESC_GUIOPEN = 25,
  DESC_MINSLIDER = 27,
  DESC_MAXSLIDER = 28,
  DESC_SCALEH = 30,
  DESC_PARENT_COLLAPSE = 38,
  // The bitmap button's "is a button" switch ('butt').
  BITMAPBUTTON_BUTTON = 1651864692,
};

// Four-character unit codes for DESC_UNIT.
enum : Int32 {
  DESC_UNIT_LONG = 1718382183,     // 'flng' integer
  DESC_UNIT_FLOAT = 1718773089,    // 'frea' plain number
  DESC_UNIT_METER = 1718445428,    // 'fmet' length
  DESC_UNIT_DEGREE = 1717856114,   // 'fdgr' angle, stored in radians
  DESC_UNIT_PERCENT = 1718641524,  // 'fpct' percent, stored as a fraction
};

// Controls for DESC_CUSTOMGUI.
enum : Int32 {
  CUSTOMGUI_BUTTON = 8,
  CUSTOMGUI_SEPARATOR = 11,
  CUSTOMGUI_LONG = 15,
  CUSTOMGUI_REAL = 19,
  CUSTOMGUI_BOOL = 400006001,
  CUSTOMGUI_BITMAPBUTTON = 1000479,
  CUSTOMGUI_REALSLIDER = 1000489,
  CUSTOMGUI_LONGSLIDER = 1000490,
  CUSTOMGUI_CYCLEBUTTON = 200000281,
  CUSTOMGUI_CYCLE = 200000180,
};

// The host's default settings of a data type, the starting point of an entry's settings: the value kinds that
// can be animated carry DESC_ANIMATE true; every other type starts empty.
SDK_EXPORT BaseContainer GetCustomDataTypeDefault(Int32 type);

// One entry of a description.
struct DescriptionEntry {
  DescID id;
  BaseContainer settings;
  DescID parent;
};

class SDK_EXPORT Description {
 public:
  static Description* Alloc();
  static void Free(Description*& d);

  // Loads the description resource registered for the node type; false when the type has none. The stand-in
  // host keeps the resource's name only: its resources describe no entries of their own.
  Bool LoadDescription(Int32 type);
  // The loaded resource's name, empty when none was loaded.
  const String& GetLoadedResource() const { return resource_; }

  // The one id the host asks for, or null when it wants the whole description.
  const DescID* GetSingleDescID() const { return single_.GetDepth() > 0 ? &single_ : nullptr; }
  // Host side: ask for one id only (an empty id asks for everything).
  void SetSingleDescID(const DescID& id) { single_ = id; }

  // Adds an entry under parent. An id submitted again replaces the earlier entry's settings and parent and keeps
  // its place. False for an empty id, or when the host refuses (see FailSetParameterAfter).
  Bool SetParameter(const DescID& id, const BaseContainer& settings, const DescID& parent);

  // ---- reading what was described (the host and tests) ----
  Int32 GetEntryCount() const { return static_cast<Int32>(entries_.size()); }
  const DescriptionEntry& GetEntry(Int32 i) const { return entries_[static_cast<size_t>(i)]; }
  // The entry whose first level has that id, or null.
  const DescriptionEntry* FindEntry(Int32 id) const;
  // The settings of the entry with that id (compared level by level), or null.
  const BaseContainer* GetParameterI(const DescID& id) const;
  // Every SetParameter call that was accepted, in order, repeats included.
  const std::vector<DescriptionEntry>& GetSubmissions() const { return submissions_; }
  // Ids (first levels) of the entries whose parent's first level is parentId, in order.
  std::vector<Int32> GetChildIds(Int32 parentId) const;

  // Walks the entries in order: BrowseInit hands out a walk, each BrowseGetNext the next entry's settings, id and
  // parent until it answers false, and BrowseFree ends the walk.
  void* BrowseInit();
  Bool BrowseGetNext(void* walk, const BaseContainer** settings, DescID& id, DescID& groupid) const;
  void BrowseFree(void*& walk);

  // Host hook for tests: the next n calls of SetParameter succeed, every later one answers false; -1 never fails.
  void FailSetParameterAfter(Int32 n) { failAfter_ = n; }

 private:
  Description() = default;
  String resource_;
  DescID single_;
  std::vector<DescriptionEntry> entries_;
  std::vector<DescriptionEntry> submissions_;
  Int32 failAfter_ = -1;
};

// Host side: the node's description: what its plug-in gives (its GetDDescription), or for a built-in kind without
// plug-in data what the kind registered (DescriptionTypes); false when there is neither or the answer is false.
SDK_EXPORT Bool GetNodeDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags);

// The descriptions of built-in node kinds, by type. A kind registers its filler once, from its own source file.
class SDK_EXPORT DescriptionTypes {
 public:
  using Fill = std::function<Bool(Description*)>;
  static void Add(Int32 type, Fill fill);
  // The filler of a type, or null.
  static const Fill* Find(Int32 type);
};
