/*
 * Records draw calls instead of drawing, so tests can read them back by kind. Each call stores the
 * current matrix and pen. Lines and handles also store their points in world space through that
 * matrix. SetMatrix_Matrix and SetPen change the state used by later calls.
 */
#include "c4d_basedraw.h"

void BaseDraw::SetMatrix_Matrix(const BaseObject* op, const Matrix& mg) {
  matrix_ = mg;
  DrawCall c;
  c.kind = DrawCall::Kind::Matrix;
  c.matrix = mg;
  c.color = pen_;
  c.object = op;
  calls_.push_back(c);
}

void BaseDraw::SetPen(const Vector& color, Int32 flags) {
  pen_ = color;
  DrawCall c;
  c.kind = DrawCall::Kind::Pen;
  c.matrix = matrix_;
  c.color = color;
  c.flags = flags;
  calls_.push_back(c);
}

void BaseDraw::DrawHandle(const Vector& p, DRAWHANDLE type, Int32 flags) {
  DrawCall c;
  c.kind = DrawCall::Kind::Handle;
  c.matrix = matrix_;
  c.color = pen_;
  c.a = c.b = p;
  // A handle is one point, so both ends hold it; with matrix offset (1,0,0), p (0,2,0) becomes
  // world (1,2,0).
  c.worldA = c.worldB = matrix_ * p;
  c.handleType = static_cast<Int32>(type);
  c.flags = flags;
  calls_.push_back(c);
}

void BaseDraw::DrawLine(const Vector& a, const Vector& b, Int32 flags) {
  DrawCall c;
  c.kind = DrawCall::Kind::Line;
  c.matrix = matrix_;
  c.color = pen_;
  c.a = a;
  c.b = b;
  c.worldA = matrix_ * a;
  c.worldB = matrix_ * b;
  c.flags = flags;
  calls_.push_back(c);
}

std::vector<DrawCall> BaseDraw::GetCalls(DrawCall::Kind kind) const {
  std::vector<DrawCall> out;
  for (const DrawCall& c : calls_)
    if (c.kind == kind) out.push_back(c);
  return out;
}

// Runs the object's Draw for five passes in a fixed order with one shared help object; results are
// ignored.
void DrawObjectPasses(BaseObject* op, BaseDraw* bd) {
  ObjectData* data = op ? op->GetObjectData() : nullptr;
  if (!data || !bd) return;
  BaseDrawHelp bh(bd, op);
  for (DRAWPASS pass : {DRAWPASS::OBJECT, DRAWPASS::BOX, DRAWPASS::HANDLES, DRAWPASS::HIGHLIGHTS, DRAWPASS::XRAY})
    data->Draw(op, pass, bd, &bh);
}
