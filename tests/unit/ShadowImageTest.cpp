#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShadowImage.h"

namespace {

using Grid = std::vector<std::vector<int>>;

// The halo computed the slow, obvious way: one grey plane, a fresh clamp per read, the three
// passes written out.
Grid referenceHalo(int w, int h, const std::vector<uint8_t>* mask) {
  const int W = w + 32, H = h + 32;
  Grid g(H, std::vector<int>(W, 0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!mask || (*mask)[y * w + x]) g[y + 16][x + 16] = 255;
  auto at = [&](int x, int y) {
    x = std::clamp(x, 0, W - 1);
    y = std::clamp(y, 0, H - 1);
    return g[y][x];
  };
  for (int r : {1, 2, 3})
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        g[y][x] = (at(x - r, y - r) + at(x + r, y - r) + at(x - r, y + r) + at(x + r, y + r)) / 4;
  return g;
}

std::vector<uint8_t> maskFrom(const std::vector<std::string>& rows) {
  std::vector<uint8_t> m;
  for (const std::string& row : rows)
    for (char c : row) m.push_back(c == '#' ? 1 : 0);
  return m;
}

struct MaskCase {
  const char* name;
  int w, h;
  std::vector<std::string> rows;  // empty: the whole rectangle
};

TEST(ShadowImage, SmallMasksMatchTheBruteForceHalo) {
  const MaskCase cases[] = {
      {"one pixel", 1, 1, {}},
      {"rectangle", 5, 3, {}},
      {"empty window", 0, 0, {}},
      {"ring", 5, 5, {"#####", "#...#", "#.#.#", "#...#", "#####"}},
      {"diagonal", 4, 4, {"#...", ".#..", "..#.", "...#"}},
      {"L shape", 6, 4, {"#.....", "#.....", "#.....", "######"}},
      {"nothing opaque", 3, 2, {"...", "..."}},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> mask = maskFrom(c.rows);
    const std::vector<uint8_t>* m = c.rows.empty() ? nullptr : &mask;
    const orv::shadow::Image img = orv::shadow::buildShadow(c.w, c.h, m);
    ASSERT_EQ(img.width, c.w + 32);
    ASSERT_EQ(img.height, c.h + 32);
    const Grid ref = referenceHalo(c.w, c.h, m);
    int mismatches = 0;
    for (int y = 0; y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) {
        const uint8_t* p = img.pixel(x, y);
        // A black halo: the colour bytes are zero, the strength is the blurred mask.
        if (p[3] != ref[y][x] || p[0] || p[1] || p[2]) {
          if (++mismatches <= 3)
            ADD_FAILURE() << "pixel (" << x << ", " << y << "): alpha " << int(p[3])
                          << ", expected " << ref[y][x];
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(ShadowImage, OnePassReadsPixelsItAlreadyReplaced) {
  // 3 × 3, white centre, r = 1, worked by hand: (0,0) sees only the centre: 255 >> 2 = 63;
  // (1,0) then sees the new 63 at (0,0): 63 >> 2 = 15; (2,0) sees 15 and the centre: 67.
  orv::shadow::Image img;
  img.width = img.height = 3;
  img.bgra.assign(36, 0);
  uint8_t* centre = img.pixel(1, 1);
  centre[0] = centre[1] = centre[2] = 255;
  orv::shadow::blurPass(img, 1);
  const int expected[3][3] = {{63, 15, 67}, {19, 32, 20}, {12, 12, 16}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(img.pixel(x, y)[k], expected[y][x]) << x << "," << y << " byte " << k;
}

TEST(ShadowImage, HaloIsSoftOutsideAndSolidUnderTheWindow) {
  const orv::shadow::Image img = orv::shadow::buildShadow(100, 60);
  EXPECT_EQ(img.pixel(0, 0)[3], 0);                // far corner
  EXPECT_GE(img.pixel(16 + 50, 16 + 30)[3], 250);  // under the window: (nearly) solid
  // Left of the window the strength falls off step by step to nothing at the picture's edge.
  int previous = 256;
  for (int x = 16 + 5; x >= 0; --x) {
    const int a = img.pixel(x, 16 + 30)[3];
    EXPECT_LE(a, previous) << x;
    previous = a;
  }
  EXPECT_EQ(previous, 0);
  const int edge = img.pixel(16 - 2, 16 + 30)[3];
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 255);
}

TEST(ShadowImage, ColouredHaloIsPremultiplied) {
  orv::shadow::Image img = orv::shadow::maskImage(2, 2);
  orv::shadow::blur(img);
  orv::shadow::alphaFromBlue(img, 255, 0, 128);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.pixel(x, y);
      EXPECT_EQ(p[2], p[3]);              // red at full strength
      EXPECT_EQ(p[1], 0);                 // no green
      EXPECT_EQ(p[0], 128 * p[3] / 255);  // half blue
    }
}

}  // namespace
