// The host boundary: an operation that the host calls answers its failure value instead of letting an exception
// out. The host's types of this stand-in allocate through the standard library, which throws when memory runs
// out; the host never expects an exception, so the operation's neutral answer stands in for it.
#pragma once

#include <utility>

namespace vantorel {

template <typename R, typename F>
R AnswerOrFailure(R failure, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return failure;
  }
}

template <typename F>
void RunOrNothing(F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
  }
}

}  // namespace vantorel
