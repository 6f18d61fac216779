// Bitmaps: images read from PNG files, with a few data entries.
#pragma once

#include <vector>

#include "c4d_basecontainer.h"

enum class IMAGERESULT { OK = 1, NOTEXISTING = -1, WRONGTYPE = -2, OUTOFMEMORY = -3 };
enum : Int32 { BASEBITMAP_DATA_GUIPIXELRATIO = 100 };

class SDK_EXPORT BaseBitmap {
 public:
  static BaseBitmap* Alloc();
  static void Free(BaseBitmap*& bm);
  // Reads the image file; the bitmap stays empty when it cannot be read. A regular file that was opened is noted
  // for the host (GetFilesRead).
  IMAGERESULT Init(const Filename& name, Int32 frame = -1, Bool* ismovie = nullptr);
  // A blank (black) image of that size and bit depth (24 or 32); OUTOFMEMORY for a size below 1.
  IMAGERESULT Init(Int32 x, Int32 y, Int32 depth = 24);
  Int32 GetBw() const { return w_; }
  Int32 GetBh() const { return h_; }
  // Bits per pixel: 24 or 32 for an image, 0 for an empty bitmap.
  Int32 GetBt() const { return depth_; }
  // Scales the whole image into dst's whole area, box-filtered when sample is true; intens scales the
  // brightness (256 keeps it). nprop is accepted for the host's signature; the image always fills dst.
  void ScaleIt(BaseBitmap* dst, Int32 intens, Bool sample, Bool nprop) const;
  // RGBA at a pixel.
  void GetPixel(Int32 x, Int32 y, UChar* rgba) const;
  Bool SetData(Int32 id, const GeData& data);
  GeData GetData(Int32 id) const { return data_.GetData(id); }

 private:
  BaseBitmap() = default;
  Int32 w_ = 0, h_ = 0, depth_ = 0;
  std::vector<UChar> rgba_;
  BaseContainer data_;
};
