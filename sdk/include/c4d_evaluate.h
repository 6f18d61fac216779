// The host's evaluation of generator objects: the dirty check, the two output requests, and the cache that the
// host keeps of what they answer.
#pragma once

#include "c4d_basedocument.h"

// One evaluation of a plug-in object: CheckDirty, then GetVirtualObjects; what it answers becomes the object's
// cache (the cache it already has stays). When it answers none, GetContour is asked for a spline whenever the
// object's data or cache count moved since the last contour, one of its dependencies changed, or it has no
// cache yet. Answers true when the cache was replaced; false for objects without plug-in data.
SDK_EXPORT Bool EvaluateGenerator(BaseObject* op, BaseDocument* doc);

// Evaluates every plug-in object of the document, children before their parents. Answers the number of
// objects whose cache was replaced.
SDK_EXPORT Int32 EvaluateDocument(BaseDocument* doc);
