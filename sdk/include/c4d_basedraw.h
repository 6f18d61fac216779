// Viewport drawing. The stand-in viewport draws nothing on screen: it records every drawing call, with the
// points already placed in world space, so that the host can show the drawing and tests can read it.
#pragma once

#include <vector>

#include "c4d_baseobject.h"
#include "c4d_nodedata.h"

// Handle sizes of DrawHandle.
enum class DRAWHANDLE : Int32 { MINI = 0, SMALL = 1, MIDDLE = 2, BIG = 3 };

// One recorded drawing call.
struct DrawCall {
  enum class Kind { Matrix, Pen, Handle, Line };
  Kind kind = Kind::Pen;
  Matrix matrix;        // Matrix: the matrix set; Handle and Line: the matrix in force
  Vector color;         // Pen: the colour set; Handle and Line: the pen in force
  Vector a, b;          // Handle: a; Line: a to b; as passed, in the space of the matrix
  Vector worldA, worldB;  // a and b placed in world space
  Int32 handleType = 0;
  Int32 flags = 0;
  const BaseObject* object = nullptr;  // Matrix: the object whose matrix it is
};

class SDK_EXPORT BaseDraw {
 public:
  // The matrix that later points are given in (object space of op, with op's global matrix).
  void SetMatrix_Matrix(const BaseObject* op, const Matrix& mg);
  void SetPen(const Vector& color, Int32 flags = 0);
  void DrawHandle(const Vector& p, DRAWHANDLE type, Int32 flags);
  void DrawLine(const Vector& a, const Vector& b, Int32 flags);

  const std::vector<DrawCall>& GetCalls() const { return calls_; }
  // The calls of one kind, in order.
  std::vector<DrawCall> GetCalls(DrawCall::Kind kind) const;
  void ClearCalls() { calls_.clear(); }

 private:
  std::vector<DrawCall> calls_;
  Matrix matrix_;
  Vector pen_;
};

// What the host hands to an object's drawing: the object being drawn, in the viewport bd.
class SDK_EXPORT BaseDrawHelp {
 public:
  BaseDrawHelp(BaseDraw* bd, BaseObject* op) : bd_(bd), op_(op) {}
  BaseDraw* GetBaseDraw() const { return bd_; }
  // The global matrix of the object being drawn.
  Matrix GetMg() const { return op_ ? op_->GetMg() : Matrix(); }

 private:
  BaseDraw* bd_;
  BaseObject* op_;
};

// The host's drawing of one object: every pass in order, the object's plug-in drawing into bd.
SDK_EXPORT void DrawObjectPasses(BaseObject* op, BaseDraw* bd);
