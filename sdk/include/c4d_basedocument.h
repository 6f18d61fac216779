// The document: the object tree, the time, the frame rate and the document settings.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "c4d_baselist.h"
#include "c4d_baseobject.h"
#include "c4d_undo.h"

// Document parameter ids.
enum : Int32 {
  DOCUMENT_TIME = 1000,
  DOCUMENT_FPS = 1001,
  DOCUMENT_MINTIME = 1002,
  DOCUMENT_MAXTIME = 1003,
};

enum : Int32 { DOCUMENTSETTINGS_GENERAL = 0 };

class SDK_EXPORT BaseDocument : public BaseList2D {
 public:
  static BaseDocument* Alloc();
  static void Free(BaseDocument*& doc);
  ~BaseDocument() override;

  BaseObject* GetFirstObject() const;
  // Inserts op under parent (top level when null) after pred (first when null).
  void InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred = nullptr);
  // The first object of that name, depth first, or null.
  BaseObject* SearchObject(const String& name) const;

  BaseTime GetTime() const { return time_; }
  void SetTime(const BaseTime& t);
  Int32 GetFps() const { return fps_; }
  void SetFps(Int32 fps);
  BaseTime GetMinTime() const { return minTime_; }
  BaseTime GetMaxTime() const { return maxTime_; }
  void SetMinTime(const BaseTime& t) { minTime_ = t; }
  void SetMaxTime(const BaseTime& t) { maxTime_ = t; }

  // The settings container of a kind; kind 0 holds the frame rate under 1001.
  BaseContainer* GetSettingsInstance(Int32 kind);

  // Document parameters: 1000 time, 1001 frame rate, 1002/1003 the time range.
  bool GetParameter(const DescID& id, GeData& t_data, DESCFLAGS_GET flags = DESCFLAGS_GET::NONE) override;
  bool SetParameter(const DescID& id, const GeData& t_data, DESCFLAGS_SET flags = DESCFLAGS_SET::NONE) override;

  // Scene hooks: document-wide nodes of the host's libraries, found by id.
  BaseList2D* FindSceneHook(Int32 id) const;
  // The document takes ownership of the hook.
  void AddSceneHook(Int32 id, BaseList2D* hook);

  BaseDocument* GetDocument() const override { return const_cast<BaseDocument*>(this); }

  // ---- undo: groups and steps, recorded in order (c4d_undo.h) ----
  // Opens a group; false, with none opened, when memory runs out.
  Bool StartUndo();
  // Records a step for the node; false for no node or no type, or when memory runs out.
  Bool AddUndo(UNDOTYPE type, BaseList2D* node);
  // Closes the open group, even when memory runs out for the record of its end; false when none is open.
  Bool EndUndo();
  const std::vector<UndoRecord>& GetUndoLog() const { return undoLog_; }
  // Forgets the recorded calls and the memory they took, so that the next call records into new memory.
  void ClearUndoLog() { std::vector<UndoRecord>().swap(undoLog_); }

  // ---- selection in the object manager ----
  // Makes op active; mode 0 makes it the only active object, 1 adds it to the active ones.
  void SetActiveObject(BaseObject* op, Int32 mode = 0);
  // The first active object, or null.
  BaseObject* GetActiveObject() const;
  // The active objects in the order they were made active.
  std::vector<BaseObject*> GetActiveObjects() const;

 private:
  BaseDocument();
  class ObjectRoot;
  ObjectRoot* root_;
  BaseTime time_;
  Int32 fps_ = 30;
  BaseTime minTime_, maxTime_;
  std::map<Int32, BaseContainer> settings_;
  std::map<Int32, BaseList2D*> hooks_;
  std::vector<UndoRecord> undoLog_;
  Int32 undoDepth_ = 0;
  std::vector<BaseLink> active_;
};
