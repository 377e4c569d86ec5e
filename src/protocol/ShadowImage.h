#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

/// The drop-shadow picture of a window: a mask of the window, blurred, whose blue byte becomes
/// the alpha of a halo. Pixels are 32-bit B, G, R, A bytes (the layout of a premultiplied
/// ARGB32 image on a little-endian machine), rows top to bottom.
namespace orv::shadow {

/// The picture reaches this many pixels beyond the window on every side.
constexpr int kMargin = 16;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;  // width * height * 4 bytes
  uint8_t* pixel(int x, int y) { return &bgra[(static_cast<std::size_t>(y) * width + x) * 4]; }
  const uint8_t* pixel(int x, int y) const {
    return &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
  }
};

/// A black picture of (formWidth + 32) × (formHeight + 32) with the window's opaque part white.
/// `formMask`, when given, holds formWidth × formHeight bytes, non-zero where the window is
/// opaque; without it the whole window rectangle is opaque.
Image maskImage(int formWidth, int formHeight, const std::vector<uint8_t>* formMask = nullptr);

/// One blur pass of radius r: rows top to bottom, columns left to right, each pixel's three
/// colour bytes replaced in place by the mean (sum >> 2) of the four diagonal neighbours at
/// distance r, coordinates clamped to the picture. Pixels already replaced are read anew.
void blurPass(Image& image, int r);

/// The three passes r = 1, 2, 3.
void blur(Image& image);

/// Alpha := blue byte (the blurred mask), then the colour bytes become the shadow colour
/// premultiplied by that alpha (black: all zero).
void alphaFromBlue(Image& image, uint8_t red = 0, uint8_t green = 0, uint8_t blue = 0);

/// Everything above: the finished halo of a window.
Image buildShadow(int formWidth, int formHeight, const std::vector<uint8_t>* formMask = nullptr);

}  // namespace orv::shadow
