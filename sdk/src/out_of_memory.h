// What a stand-in SDK function answers when memory runs out. The host's functions answer their failure value
// (null, false) then instead of throwing into the module; the stand-in's allocate through std containers and
// operator new, which throw std::bad_alloc, so each such entry runs its body through AnswerOnFailure.
#pragma once

#include <new>

template <typename R, typename F>
R AnswerOnFailure(R failure, F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return failure;
  }
}
