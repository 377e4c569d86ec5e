/*
 * Builds a window's drop shadow in three steps that buildShadow runs in order: maskImage paints
 * the window white on a black picture padded by kMargin, blur smears the colour bytes in place
 * over three passes of growing radius, and alphaFromBlue turns the blurred blue byte into alpha
 * and repaints the colour premultiplied. The alpha step must come last, because it overwrites the
 * blue byte that carries the mask.
 */
#include "ShadowImage.h"

#include <algorithm>

namespace orv::shadow {

Image maskImage(int formWidth, int formHeight, const std::vector<uint8_t>* formMask) {
  Image img;
  // Negative sizes count as zero here, so the picture is never smaller than 32 × 32; the loops
  // below then paint nothing.
  img.width = std::max(0, formWidth) + 2 * kMargin;
  img.height = std::max(0, formHeight) + 2 * kMargin;
  img.bgra.assign(static_cast<std::size_t>(img.width) * img.height * 4, 0);
  for (int y = 0; y < formHeight; ++y) {
    for (int x = 0; x < formWidth; ++x) {
      // The mask is read row by row with formWidth bytes per row; a zero byte leaves that pixel
      // black.
      if (formMask && !(*formMask)[static_cast<std::size_t>(y) * formWidth + x]) continue;
      uint8_t* p = img.pixel(x + kMargin, y + kMargin);
      // Only the three colour bytes are set; alpha stays 0 until alphaFromBlue.
      p[0] = p[1] = p[2] = 255;
    }
  }
  return img;
}

void blurPass(Image& image, int r) {
  const int w = image.width, h = image.height;
  if (w <= 0 || h <= 0) return;
  const int lastX = w - 1, lastY = h - 1;
  for (int y = 0; y < h; ++y) {
    // Rows above and below, clamped.
    const int ya = std::max(0, y - r), yb = std::min(lastY, y + r);
    for (int x = 0; x < w; ++x) {
      const int xl = std::max(0, x - r), xr = std::min(lastX, x + r);
      const uint8_t* a = image.pixel(xl, ya);
      const uint8_t* b = image.pixel(xr, ya);
      const uint8_t* c = image.pixel(xl, yb);
      const uint8_t* d = image.pixel(xr, yb);
      uint8_t* p = image.pixel(x, y);
      // The shift truncates: four 255s stay 255, while 255, 255, 255 and 0 give 765 >> 2 = 191. At
      // an edge the clamp can make a corner the pixel itself.
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k]) >> 2);
    }
  }
}

void blur(Image& image) {
  for (int r = 1; r <= 3; ++r) blurPass(image, r);
}

void alphaFromBlue(Image& image, uint8_t red, uint8_t green, uint8_t blue) {
  for (std::size_t i = 0; i + 3 < image.bgra.size(); i += 4) {
    const unsigned a = image.bgra[i];
    // Alpha copies the blue byte.
    image.bgra[i + 3] = static_cast<uint8_t>(a);
    // Premultiplied, so that a translucent window system draws the colour at this strength.
    image.bgra[i + 0] = static_cast<uint8_t>(blue * a / 255);
    image.bgra[i + 1] = static_cast<uint8_t>(green * a / 255);
    image.bgra[i + 2] = static_cast<uint8_t>(red * a / 255);
  }
}

Image buildShadow(int formWidth, int formHeight, const std::vector<uint8_t>* formMask) {
  Image img = maskImage(formWidth, formHeight, formMask);
  blur(img);
  alphaFromBlue(img);
  return img;
}

}  // namespace orv::shadow
