#include "c4d_bitmap.h"

#include <png.h>

#include <cstdio>

BaseBitmap* BaseBitmap::Alloc() { return new BaseBitmap(); }

void BaseBitmap::Free(BaseBitmap*& bm) {
  delete bm;
  bm = nullptr;
}

IMAGERESULT BaseBitmap::Init(const Filename& name, Int32, Bool* ismovie) {
  if (ismovie) *ismovie = false;
  w_ = h_ = 0;
  rgba_.clear();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, name.GetStd().c_str())) {
    std::FILE* f = std::fopen(name.GetStd().c_str(), "rb");
    if (!f) return IMAGERESULT::NOTEXISTING;
    std::fclose(f);
    return IMAGERESULT::WRONGTYPE;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<UChar> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return IMAGERESULT::WRONGTYPE;
  }
  w_ = static_cast<Int32>(image.width);
  h_ = static_cast<Int32>(image.height);
  rgba_ = std::move(pixels);
  return IMAGERESULT::OK;
}

void BaseBitmap::GetPixel(Int32 x, Int32 y, UChar* rgba) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    return;
  }
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4;
  for (int i = 0; i < 4; ++i) rgba[i] = rgba_[at + static_cast<size_t>(i)];
}

Bool BaseBitmap::SetData(Int32 id, const GeData& data) {
  data_.SetData(id, data);
  return true;
}
