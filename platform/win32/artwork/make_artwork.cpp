// Draws the program's artwork and writes it as Windows files: the main window's 250 x 250 24-bit
// background picture (background.bmp) and the icon with 16 x 16 and 32 x 32 images of 256 colours
// (icon.ico). Runs on the build machine: make-artwork OUTPUT_FOLDER
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Colour {
  double r = 0, g = 0, b = 0;
};

Colour Mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Point {
  double x, y;
};

// The lightning bolt, in a unit square (x right, y down).
const std::vector<Point> kBolt = {{0.58, 0.02}, {0.26, 0.52}, {0.47, 0.52}, {0.34, 0.98},
                                  {0.76, 0.40}, {0.54, 0.40}, {0.72, 0.02}};

bool Inside(const std::vector<Point>& polygon, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point a = polygon[i];
    const Point b = polygon[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

// How much of the pixel (px, py) of a size x size image the shape covers, 4 x 4 samples.
template <typename Shape>
double Coverage(int px, int py, double size, Shape shape) {
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      if (shape((px + (sx + 0.5) / 4) / size, (py + (sy + 0.5) / 4) / size))
        ++hits;
    }
  }
  return hits / 16.0;
}

// A smooth pseudo-random field for the clouds (value noise, fixed seed: the same picture always).
double Hash(int x, int y) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double Noise(double x, double y) {
  const int ix = static_cast<int>(std::floor(x));
  const int iy = static_cast<int>(std::floor(y));
  const double fx = x - ix, fy = y - iy;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = Hash(ix, iy) + (Hash(ix + 1, iy) - Hash(ix, iy)) * sx;
  const double bottom = Hash(ix, iy + 1) + (Hash(ix + 1, iy + 1) - Hash(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}

double Clouds(double x, double y) {
  double sum = 0, weight = 0, scale = 4, amplitude = 1;
  for (int octave = 0; octave < 4; ++octave) {
    sum += Noise(x * scale, y * scale * 1.6) * amplitude;
    weight += amplitude;
    scale *= 2;
    amplitude /= 2;
  }
  return sum / weight;
}

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void PutInfoHeader(std::vector<std::uint8_t>& out, int width, int height, int bits,
                   std::uint32_t imageSize, std::uint32_t coloursUsed) {
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, imageSize);
  Put32(out, 3780);  // 96 DPI
  Put32(out, 3780);
  Put32(out, coloursUsed);
  Put32(out, 0);
}

std::uint8_t Byte(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The storm over the main window: dark sky, lit clouds, the bolt, the window's own blue below.
std::vector<std::uint8_t> Background() {
  constexpr int kSize = 250;
  constexpr int kRowBytes = (kSize * 3 + 3) / 4 * 4;
  const Colour night{0, 0, 40}, windowBlue{0, 0, 192}, cloud{150, 165, 210}, bolt{255, 245, 170};
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kRowBytes) * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double u = (x + 0.5) / kSize, v = (y + 0.5) / kSize;
      Colour c = Mix(night, windowBlue, v * v);
      // Clouds thickest along the top, where the labels sit, so that dark text reads on them.
      const double cloudiness =
          std::clamp((Clouds(u, v) - 0.35) * 2.2, 0.0, 1.0) * std::clamp(1.2 - v * 1.6, 0.0, 1.0);
      c = Mix(c, cloud, cloudiness);
      // The glow round the bolt, then the bolt itself (in the middle of the picture).
      const double dx = u - 0.52, dy = v - 0.45;
      c = Mix(c, Colour{90, 120, 255}, 0.35 * std::exp(-(dx * dx + dy * dy) * 18));
      const double cover = Coverage(x, y, kSize, [](double px, double py) {
        return Inside(kBolt, (px - 0.2) / 0.6, (py - 0.12) / 0.72);
      });
      c = Mix(c, bolt, cover);
      // Bottom-up rows, blue-green-red order.
      std::uint8_t* p = &pixels[static_cast<std::size_t>((kSize - 1 - y) * kRowBytes + x * 3)];
      p[0] = Byte(c.b);
      p[1] = Byte(c.g);
      p[2] = Byte(c.r);
    }
  }
  std::vector<std::uint8_t> file{'B', 'M'};
  Put32(file, static_cast<std::uint32_t>(14 + 40 + pixels.size()));
  Put32(file, 0);
  Put32(file, 14 + 40);
  PutInfoHeader(file, kSize, kSize, 24, static_cast<std::uint32_t>(pixels.size()), 0);
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

// The icon's palette: index i in 0..255 blends the window blue (0) into the bolt's yellow (255).
Colour PaletteColour(int index) {
  return Mix({0, 0, 192}, {255, 230, 60}, index / 255.0);
}

// One icon image: 8-bit pixels with the palette, then the transparency mask.
std::vector<std::uint8_t> IconImage(int size) {
  const int rowBytes = (size + 3) / 4 * 4;
  const int maskRowBytes = ((size + 31) / 32) * 4;
  std::vector<std::uint8_t> image;
  PutInfoHeader(image, size, size * 2, 8,
                static_cast<std::uint32_t>(rowBytes * size + maskRowBytes * size), 256);
  for (int i = 0; i < 256; ++i) {
    const Colour c = PaletteColour(i);
    image.push_back(Byte(c.b));
    image.push_back(Byte(c.g));
    image.push_back(Byte(c.r));
    image.push_back(0);
  }
  const double corner = 0.22;
  const auto inRoundedSquare = [corner](double x, double y) {
    const double cx = std::clamp(x, corner, 1 - corner), cy = std::clamp(y, corner, 1 - corner);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= corner * corner;
  };
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rowBytes) * size, 0);
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskRowBytes) * size, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int row = size - 1 - y;
      const double cover = Coverage(x, y, size, [](double px, double py) {
        return Inside(kBolt, (px - 0.1) / 0.8, (py - 0.06) / 0.88);
      });
      const bool opaque = Coverage(x, y, size, inRoundedSquare) >= 0.5;
      pixels[static_cast<std::size_t>(row * rowBytes + x)] =
          opaque ? static_cast<std::uint8_t>(std::lround(cover * 255)) : 0;
      if (!opaque) {
        mask[static_cast<std::size_t>(row * maskRowBytes + x / 8)] |=
            static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  image.insert(image.end(), pixels.begin(), pixels.end());
  image.insert(image.end(), mask.begin(), mask.end());
  return image;
}

std::vector<std::uint8_t> Icon() {
  const std::array<int, 2> sizes = {16, 32};
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : sizes)
    images.push_back(IconImage(size));
  std::vector<std::uint8_t> file;
  Put16(file, 0);
  Put16(file, 1);  // an icon
  Put16(file, static_cast<unsigned>(sizes.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    file.push_back(static_cast<std::uint8_t>(sizes[i]));
    file.push_back(static_cast<std::uint8_t>(sizes[i]));
    file.push_back(0);  // 256 colours is written as 0
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 8);
    Put32(file, static_cast<std::uint32_t>(images[i].size()));
    Put32(file, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images)
    file.insert(file.end(), image.begin(), image.end());
  return file;
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-artwork OUTPUT_FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  if (!Write(folder + "/background.bmp", Background()) || !Write(folder + "/icon.ico", Icon())) {
    std::cerr << "make-artwork: cannot write into " << folder << "\n";
    return 1;
  }
  return 0;
}
