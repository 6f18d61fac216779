#include "c4d_string.h"

#include <cmath>
#include <cstdio>
#include <string>

Filename Filename::operator+(const Filename& component) const {
  if (path_.empty()) return component;
  if (component.path_.empty()) return *this;
  if (path_.back() == '/') return Filename(String(path_ + component.path_));
  return Filename(String(path_ + "/" + component.path_));
}

Filename Filename::GetDirectory() const {
  const auto pos = path_.find_last_of('/');
  if (pos == std::string::npos) return Filename();
  if (pos == 0) return Filename("/");
  return Filename(String(path_.substr(0, pos)));
}

String FloatToString(Float v, Int32 vvk, Int32 nnk, Bool e, char xchar) {
  char buf[512];
  // A negative count of digits after the point asks for as many as its size, like the positive one.
  const Int64 size = nnk < 0 ? -static_cast<Int64>(nnk) : nnk;
  const int after = static_cast<int>(size > 60 ? 60 : size);
  if (e) {
    std::snprintf(buf, sizeof buf, "%.*e", after, v);
    return String(buf);
  }
  // At most that many digits after the point, trailing zeros dropped.
  std::snprintf(buf, sizeof buf, "%.*f", after, v);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s.erase(0, 1);
  if (vvk > 0) {
    const auto dot = s.find('.');
    const Int32 before = static_cast<Int32>(dot == std::string::npos ? s.size() : dot);
    if (before < vvk) s = std::string(static_cast<size_t>(vvk - before), xchar) + s;
  }
  return String(s);
}
