// Writes the tool cursors of the program as ".cur" files (32 x 32, 32-bit
// colour with alpha and an AND mask) into the folder given as argument.
// The pictures are drawn here from lines and circles: black strokes with a
// white halo so that they show on every background.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Must stay a multiple of 8, since the mask packs eight pixels into a byte. At 32 a mask row is 4
// bytes, which also meets the bitmap format's 4-byte row alignment without padding.
constexpr int N = 32;

// A black-and-white drawing grid, indexed [y][x] with row 0 at the top. Shapes only ever add ink,
// so their order does not matter.
struct Picture {
  bool ink[N][N] = {};
  int hotX = 0, hotY = 0;  // y down
  // Points outside the grid are dropped, so shapes and arrow heads may run over the edge.
  void dot(int x, int y) {
    if (x >= 0 && x < N && y >= 0 && y < N) ink[y][x] = true;
  }
  void line(int x0, int y0, int x1, int y1) {
    // One step per pixel of the longer side leaves no gaps. From (1, 30) to (5, 20) there are 10
    // steps, and i = 5 marks (3, 25). A line of zero length has 0 steps and marks one dot; the
    // test on steps below avoids dividing by zero.
    int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      double t = steps ? double(i) / steps : 0;
      dot(int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)));
    }
  }
  // Angles are in degrees, counter-clockwise from the right, because the sine is subtracted while
  // y grows downwards; 180 to 360 is therefore the lower half. The step of 2 degrees moves about
  // half a pixel at radius 14, but would start leaving gaps beyond a radius of about 28.
  void circle(double cx, double cy, double r, double a0 = 0, double a1 = 360) {
    for (double a = a0; a <= a1; a += 2)
      dot(int(std::lround(cx + r * std::cos(a * M_PI / 180))), int(std::lround(cy - r * std::sin(a * M_PI / 180))));
  }
  void rect(int x0, int y0, int x1, int y1) {
    line(x0, y0, x1, y0), line(x1, y0, x1, y1), line(x1, y1, x0, y1), line(x0, y1, x0, y0);
  }
  // An arrow head at (x, y) pointing along (dx, dy).
  void head(int x, int y, double dx, double dy, int size = 4) {
    // The direction must not be (0, 0), as its length is divided by. The same holds for an arrow
    // whose ends coincide.
    double l = std::hypot(dx, dy);
    dx /= l, dy /= l;
    for (int s : {-1, 1}) {
      // Each barb is the reversed direction turned 45 degrees to one side, 0.7 being roughly the
      // cosine. A head at (16, 2) pointing up, direction (0, -1), gets barbs ending at (13, 5) and
      // (19, 5).
      double ax = -dx * 0.7 - s * dy * 0.7, ay = -dy * 0.7 + s * dx * 0.7;
      line(x, y, int(std::lround(x + ax * size)), int(std::lround(y + ay * size)));
    }
  }
  void arrow(int x0, int y0, int x1, int y1, bool both = false) {
    line(x0, y0, x1, y1);
    head(x1, y1, x1 - x0, y1 - y0);
    if (both) head(x0, y0, x0 - x1, y0 - y1);
  }
  void cross(int x, int y, int r = 3) { line(x - r, y, x + r, y), line(x, y - r, x, y + r); }
  void hot(int x, int y) { hotX = x, hotY = y; }
};

// Builds the bitmap first and the file around it afterwards, because the directory entry has to
// state the bitmap's size.
void writeCursor(const std::string &path, const Picture &p) {
  // Black ink, a white halo one pixel around it, transparent elsewhere.
  uint32_t argb[N][N] = {};
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      // Ink is settled before the halo is considered, so white never covers a black pixel.
      if (p.ink[y][x]) {
        argb[y][x] = 0xFF000000u;
        continue;
      }
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int xx = x + dx, yy = y + dy;
          // A pixel is halo if any of its eight neighbours has ink. The bounds test keeps border
          // pixels from reading outside the grid.
          if (xx >= 0 && xx < N && yy >= 0 && yy < N && p.ink[yy][xx]) near = true;
        }
      if (near) argb[y][x] = 0xFFFFFFFFu;
    }
  std::vector<uint8_t> dib;
  // Low byte first, as the format demands, whatever the byte order of the machine. The value 40
  // written by put32 becomes the bytes 40, 0, 0, 0.
  auto put16 = [](std::vector<uint8_t> &v, uint16_t x) { v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8)); };
  auto put32 = [&](std::vector<uint8_t> &v, uint32_t x) { put16(v, uint16_t(x)), put16(v, uint16_t(x >> 16)); };
  // The bitmap header: its own size, width, height, planes and bits per pixel. The height is
  // doubled because it counts the colour rows and the mask rows together.
  put32(dib, 40), put32(dib, N), put32(dib, 2 * N), put16(dib, 1), put16(dib, 32);
  // The six remaining header fields; zero means uncompressed, with no palette.
  for (int i = 0; i < 6; ++i) put32(dib, 0);
  // Bitmap rows are stored bottom up, so the grid is walked from its last row. Low byte first
  // turns each value into blue, green, red, alpha.
  for (int y = N - 1; y >= 0; --y)
    for (int x = 0; x < N; ++x) put32(dib, argb[y][x]);
  for (int y = N - 1; y >= 0; --y)
    for (int byte = 0; byte < N / 8; ++byte) {
      uint8_t bits = 0;
      // A set mask bit means transparent, and the leftmost pixel is the highest bit. Pixel x = 10
      // is byte 1, k = 2, so its bit is 0x20.
      for (int k = 0; k < 8; ++k)
        if (!(argb[y][byte * 8 + k] >> 24)) bits |= uint8_t(0x80 >> k);
      dib.push_back(bits);
    }
  std::vector<uint8_t> file;
  // The file header: a reserved zero, type 2 for a cursor, and one picture.
  put16(file, 0), put16(file, 2), put16(file, 1);
  file.push_back(N), file.push_back(N), file.push_back(0), file.push_back(0);
  // In a cursor these two fields hold the hot spot, counted from the top left like the grid, so no
  // flip is needed.
  put16(file, uint16_t(p.hotX)), put16(file, uint16_t(p.hotY));
  // The size is 40 + 4096 + 128 = 4264 bytes. The bitmap starts at offset 22, after the 6-byte
  // header and one 16-byte entry.
  put32(file, uint32_t(dib.size())), put32(file, 22);
  file.insert(file.end(), dib.begin(), dib.end());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makecursors <folder>\n");
    return 2;
  }
  // The folder must already exist, since opening the output stream creates a file but no
  // directories.
  std::string folder = argv[1];
  // Each name becomes the file name without its extension, and its function draws on a blank
  // picture and sets the hot spot.
  std::vector<std::pair<std::string, std::function<void(Picture &)>>> cursors = {
      {"pen", [](Picture &p) {
         p.line(1, 30, 5, 20), p.line(1, 30, 11, 26), p.line(5, 20, 22, 3), p.line(11, 26, 28, 9),
             p.line(22, 3, 28, 9), p.line(19, 6, 25, 12), p.line(5, 20, 11, 26), p.hot(1, 30);
       }},
      {"fill", [](Picture &p) {
         p.line(8, 10, 18, 0), p.line(18, 0, 28, 10), p.line(28, 10, 18, 20), p.line(18, 20, 8, 10),
             p.line(8, 10, 4, 18), p.line(4, 18, 4, 24), p.circle(4, 26, 2), p.hot(4, 28);
       }},
      {"bender", [](Picture &p) { p.circle(16, 24, 14, 30, 150), p.cross(16, 16, 4), p.hot(16, 16); }},
      {"cutter", [](Picture &p) {
         p.line(2, 2, 20, 20), p.line(2, 14, 14, 2), p.line(14, 2, 20, 8), p.circle(24, 24, 5),
             p.circle(26, 12, 4), p.hot(2, 2);
       }},
      {"move", [](Picture &p) {
         p.arrow(16, 16, 16, 2), p.arrow(16, 16, 16, 30), p.arrow(16, 16, 2, 16), p.arrow(16, 16, 30, 16),
             p.hot(16, 16);
       }},
      {"eraser", [](Picture &p) {
         p.line(2, 26, 16, 12), p.line(16, 12, 26, 22), p.line(26, 22, 12, 30), p.line(12, 30, 2, 26),
             p.line(16, 12, 28, 0), p.line(26, 22, 31, 17), p.hot(2, 26);
       }},
      {"flip_h", [](Picture &p) { p.arrow(4, 16, 28, 16, true), p.line(16, 6, 16, 26), p.hot(16, 16); }},
      {"flip_v", [](Picture &p) { p.arrow(16, 4, 16, 28, true), p.line(6, 16, 26, 16), p.hot(16, 16); }},
      {"iron", [](Picture &p) {
         p.line(2, 26, 28, 26), p.line(2, 26, 10, 14), p.line(10, 14, 28, 14), p.line(28, 14, 28, 26),
             p.line(14, 14, 14, 8), p.line(14, 8, 26, 8), p.line(26, 8, 26, 14), p.hot(2, 26);
       }},
      {"level_select", [](Picture &p) {
         p.arrow(22, 22, 2, 2), p.rect(14, 14, 30, 30), p.rect(18, 18, 26, 26), p.hot(2, 2);
       }},
      {"magnet", [](Picture &p) {
         p.circle(16, 14, 10, 180, 360), p.circle(16, 14, 5, 180, 360), p.line(6, 14, 6, 4), p.line(26, 14, 26, 4),
             p.line(11, 14, 11, 4), p.line(21, 14, 21, 4), p.line(6, 4, 11, 4), p.line(21, 4, 26, 4), p.hot(16, 24);
       }},
      {"pan", [](Picture &p) {
         p.circle(16, 16, 6), p.arrow(16, 10, 16, 1), p.arrow(16, 22, 16, 31), p.arrow(10, 16, 1, 16),
             p.arrow(22, 16, 31, 16), p.hot(16, 16);
       }},
      {"picker", [](Picture &p) {
         p.line(2, 29, 18, 13), p.line(5, 30, 20, 15), p.circle(24, 8, 5), p.line(16, 11, 21, 16), p.hot(2, 29);
       }},
      {"pinch", [](Picture &p) { p.arrow(2, 2, 13, 13), p.arrow(30, 30, 19, 19), p.arrow(30, 2, 19, 13), p.hot(16, 16); }},
      {"pump", [](Picture &p) { p.arrow(13, 13, 2, 2), p.arrow(19, 19, 30, 30), p.arrow(19, 13, 30, 2), p.cross(16, 16, 2), p.hot(16, 16); }},
      {"rot", [](Picture &p) { p.circle(16, 16, 10, 20, 320), p.head(24, 10, 1, 1), p.cross(16, 16, 2), p.hot(16, 16); }},
      {"rotate", [](Picture &p) { p.circle(16, 16, 13, 40, 300), p.head(22, 27, -1, 0.3), p.cross(16, 16, 3), p.hot(16, 16); }},
      {"scale", [](Picture &p) { p.arrow(4, 28, 28, 4, true), p.rect(10, 10, 22, 22), p.hot(16, 16); }},
      {"scale_h", [](Picture &p) { p.arrow(2, 16, 30, 16, true), p.line(12, 10, 12, 22), p.line(20, 10, 20, 22), p.hot(16, 16); }},
      {"scale_v", [](Picture &p) { p.arrow(16, 2, 16, 30, true), p.line(10, 12, 22, 12), p.line(10, 20, 22, 20), p.hot(16, 16); }},
      {"stroke_select", [](Picture &p) {
         p.line(1, 1, 1, 18), p.line(1, 1, 13, 13), p.line(1, 18, 6, 13), p.line(6, 13, 13, 13),
             p.circle(22, 28, 8, 0, 90), p.circle(14, 20, 8, 180, 270), p.hot(1, 1);
       }},
      {"tape", [](Picture &p) { p.circle(16, 14, 11), p.circle(16, 14, 4), p.line(16, 25, 30, 25), p.hot(30, 25); }},
      {"type_in", [](Picture &p) {
         p.line(10, 4, 10, 28), p.line(6, 4, 14, 4), p.line(6, 28, 14, 28), p.arrow(28, 16, 16, 16), p.hot(10, 16);
       }},
      {"type_out", [](Picture &p) {
         p.line(10, 4, 10, 28), p.line(6, 4, 14, 4), p.line(6, 28, 14, 28), p.arrow(16, 16, 28, 16), p.hot(10, 16);
       }},
      {"zoom", [](Picture &p) {
         p.circle(12, 12, 9), p.line(19, 19, 29, 29), p.line(20, 18, 30, 28), p.line(18, 20, 28, 30), p.cross(12, 12, 3),
             p.hot(12, 12);
       }},
  };
  for (auto &c : cursors) {
    // A fresh picture each time, so no ink or hot spot carries over from the previous cursor.
    Picture p;
    c.second(p);
    writeCursor(folder + "/" + c.first + ".cur", p);
  }
  return 0;
}
