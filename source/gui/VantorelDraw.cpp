// Viewport drawing: the guides that the last build left behind, drawn in the handles pass.
#include "Vantorel.h"
#include "VantorelParams.h"
#include "release.h"
#include "VantorelNoThrow.h"

namespace {
const Vector kOuterSurfaceColor(0.96, 0.58, 0.09);
const Vector kInnerSurfaceColor(0.219, 0.45, 0.909);

void DrawHandles(BaseDraw* bd, const BaseArray<Vector>& points, Int32 flags) {
  const Int32 count = static_cast<Int32>(points.GetCount());
  for (Int32 i = 0; i < count; ++i) bd->DrawHandle(points[i], DRAWHANDLE::SMALL, flags);
}
}  // namespace

DRAWRESULT QPXVantorel::Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh) {
  return vantorel::AnswerOrFailure(DRAWRESULT::ERROR_, [&]() -> DRAWRESULT {
    if (drawpass != DRAWPASS::HANDLES || !op || !bd || !bh) return DRAWRESULT::SKIP;
    const BaseContainer* bc = op->GetDataInstance();
    // The host flag that keeps the guides visible; its value differs between host releases.
    const Int32 flags = ThisRelease().drawFlag;

    if (bc->GetBool(vantorel::VisualizeSurface)) {
      // The points are in the generator's space.
      bd->SetMatrix_Matrix(op, bh->GetMg());
      bd->SetPen(kOuterSurfaceColor, 0);
      DrawHandles(bd, outerSurfacePoints, flags);
      bd->SetPen(kInnerSurfaceColor, 0);
      DrawHandles(bd, innerSurfacePoints, flags);
    }

    if (bc->GetBool(vantorel::VisualizeMatrix)) {
      bd->SetMatrix_Matrix(op, bh->GetMg());
      bd->SetPen(matrixLineColor, 0);
      const Int32 count = static_cast<Int32>(matrixAxisLines.GetCount());
      for (Int32 k = 0; k < count / 2; ++k) bd->DrawLine(matrixAxisLines[2 * k], matrixAxisLines[2 * k + 1], flags);
    }
    return DRAWRESULT::OK;
  });
}
