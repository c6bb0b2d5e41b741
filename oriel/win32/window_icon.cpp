/*
 * Builds an HICON from straight RGBA pixels. A 32-bit top-down DIB section receives the pixels
 * reordered to BGRA, and a zeroed monochrome mask goes with it. CreateIconIndirect combines the
 * two. Both bitmaps are held in UniqueBitmap, so they are deleted on every return path, the
 * successful one included.
 */
#include "win32/window_icon.h"

#include <cstring>
#include <vector>

#include "win32/wide_text.h"

namespace oriel::win32 {
namespace {

// A GDI bitmap of ours; deleted when dropped.
class UniqueBitmap {
 public:
  explicit UniqueBitmap(HBITMAP bitmap) : bitmap_(bitmap) {}
  UniqueBitmap(const UniqueBitmap&) = delete;
  UniqueBitmap& operator=(const UniqueBitmap&) = delete;
  ~UniqueBitmap() {
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
  }
  HBITMAP get() const { return bitmap_; }

 private:
  HBITMAP bitmap_;
};

}  // namespace

Expected<UniqueIcon> make_icon(const Icon& picture) {
  // The product is computed in size_t; for example, 256 by 256 pixels need 65536 * 4 = 262144
  // bytes of rgba.
  const size_t pixels = size_t{picture.width} * picture.height;
  if (picture.width == 0 || picture.height == 0 || picture.rgba.size() != pixels * 4) {
    return fail("the icon's pixel data does not match its size");
  }
  // A top-down 32-bit colour bitmap: RGBA becomes the bitmap's BGRA order.
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = static_cast<LONG>(picture.width);
  // A negative height makes the first row the top row, so the rgba rows are copied in order.
  header.bV5Height = -static_cast<LONG>(picture.height);
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  // With these masks red sits in bits 16 to 23 and blue in bits 0 to 7, which in little-endian
  // memory is the byte order B, G, R, A.
  header.bV5RedMask = 0x00ff0000;
  header.bV5GreenMask = 0x0000ff00;
  header.bV5BlueMask = 0x000000ff;
  header.bV5AlphaMask = 0xff000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  UniqueBitmap colour(CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header),
                                       DIB_RGB_COLORS, &bits, nullptr, 0));
  // The screen DC is needed only to create the section, and it is released before any failure
  // return.
  ReleaseDC(nullptr, screen);
  if (colour.get() == nullptr || bits == nullptr) {
    return fail("cannot create the icon's bitmap: " + system_message(GetLastError()));
  }
  auto* out = static_cast<uint8_t*>(bits);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* in = picture.rgba.data() + i * 4;
    // Red and blue swap places: input bytes R, G, B, A become B, G, R, A.
    out[i * 4 + 0] = in[2];
    out[i * 4 + 1] = in[1];
    out[i * 4 + 2] = in[0];
    out[i * 4 + 3] = in[3];
  }
  // Flushes GDI's batched calls before the section is handed on.
  GdiFlush();
  // The alpha channel decides; the mask is all "opaque".
  const size_t mask_row = ((picture.width + 15) / 16) * 2;
  std::vector<uint8_t> mask_bits(mask_row * picture.height, 0);
  UniqueBitmap mask(CreateBitmap(static_cast<int>(picture.width), static_cast<int>(picture.height),
                                 1, 1, mask_bits.data()));
  if (mask.get() == nullptr) {
    return fail("cannot create the icon's mask: " + system_message(GetLastError()));
  }
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask.get();
  info.hbmColor = colour.get();
  HICON icon = CreateIconIndirect(&info);  // copies both bitmaps
  if (icon == nullptr) return fail("cannot create the icon: " + system_message(GetLastError()));
  // The caller's UniqueIcon now owns the handle and destroys it.
  return UniqueIcon(icon);
}

}  // namespace oriel::win32
