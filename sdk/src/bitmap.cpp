#include "c4d_bitmap.h"
#include "files_read.h"
#include "out_of_memory.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

BaseBitmap* BaseBitmap::Alloc() {
  return AnswerOnFailure<BaseBitmap*>(nullptr, [] { return new BaseBitmap(); });
}

void BaseBitmap::Free(BaseBitmap*& bm) {
  delete bm;
  bm = nullptr;
}

IMAGERESULT BaseBitmap::Init(const Filename& name, Int32, Bool* ismovie) {
  if (ismovie) *ismovie = false;
  w_ = h_ = depth_ = 0;
  rgba_.clear();
  // Opened without waiting and read only when what was opened is a regular file: a FIFO at the name (which has no
  // writer) or a device is no image, and must not hold up or steer whoever loads it.
  const int fd = open(name.GetStd().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return IMAGERESULT::NOTEXISTING;
  struct stat st {};
  std::FILE* const file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (!file) {
    close(fd);
    return IMAGERESULT::WRONGTYPE;
  }
  // What was opened is noted for the host, which writes nothing over a file that a module reads (a link is noted
  // where it leads). A file that cannot be noted is not read: the exception leaves as the pixel buffer's does.
  try {
    NoteFileRead(st);
  } catch (...) {
    std::fclose(file);
    throw;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // The reader's state and the file go on every way out, the out-of-memory exception of the pixel buffer's
  // included.
  const struct FreeImage {
    png_image& image;
    std::FILE* file;
    ~FreeImage() {
      png_image_free(&image);
      std::fclose(file);
    }
  } freeImage{image, file};
  if (!png_image_begin_read_from_stdio(&image, file)) return IMAGERESULT::WRONGTYPE;
  image.format = PNG_FORMAT_RGBA;
  std::vector<UChar> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return IMAGERESULT::WRONGTYPE;
  w_ = static_cast<Int32>(image.width);
  h_ = static_cast<Int32>(image.height);
  depth_ = 32;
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

IMAGERESULT BaseBitmap::Init(Int32 x, Int32 y, Int32 depth) {
  w_ = h_ = depth_ = 0;
  rgba_.clear();
  if (x < 1 || y < 1) return IMAGERESULT::OUTOFMEMORY;
  rgba_.assign(static_cast<size_t>(x) * static_cast<size_t>(y) * 4, 0);
  for (size_t i = 3; i < rgba_.size(); i += 4) rgba_[i] = 255;
  w_ = x;
  h_ = y;
  depth_ = depth == 32 ? 32 : 24;
  return IMAGERESULT::OK;
}

void BaseBitmap::ScaleIt(BaseBitmap* dst, Int32 intens, Bool sample, Bool nprop) const {
  (void)nprop;
  if (!dst || dst == this || w_ < 1 || h_ < 1 || dst->w_ < 1 || dst->h_ < 1) return;
  const double sx = static_cast<double>(w_) / dst->w_, sy = static_cast<double>(h_) / dst->h_;
  for (Int32 y = 0; y < dst->h_; ++y) {
    for (Int32 x = 0; x < dst->w_; ++x) {
      // The source pixels under the destination pixel: all of them when sampling, else the nearest one.
      Int32 x0 = static_cast<Int32>(x * sx), y0 = static_cast<Int32>(y * sy);
      Int32 x1 = x0 + 1, y1 = y0 + 1;
      if (sample) {
        x1 = std::max(x0 + 1, std::min(w_, static_cast<Int32>(std::ceil((x + 1) * sx))));
        y1 = std::max(y0 + 1, std::min(h_, static_cast<Int32>(std::ceil((y + 1) * sy))));
      }
      unsigned sum[4] = {0, 0, 0, 0};
      unsigned n = 0;
      for (Int32 v = y0; v < y1; ++v)
        for (Int32 u = x0; u < x1; ++u, ++n) {
          UChar px[4];
          GetPixel(u, v, px);
          for (int c = 0; c < 4; ++c) sum[c] += px[c];
        }
      const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(dst->w_) + static_cast<size_t>(x)) * 4;
      for (int c = 0; c < 4; ++c) {
        unsigned v = sum[c] / n;
        if (c < 3) v = std::min(255u, v * static_cast<unsigned>(std::max(intens, 0)) / 256u);
        dst->rgba_[at + static_cast<size_t>(c)] = static_cast<UChar>(v);
      }
    }
  }
}
