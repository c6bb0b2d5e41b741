#include "icon_drawing.h"

#include <algorithm>
#include <cmath>

namespace solvaren::tools {
namespace {

// The picture is laid out on a 256-unit square; y grows downwards.
constexpr double kCanvas = 256.0;
constexpr int kSamplesPerAxis = 16;

struct Point {
  double x, y;
};

bool in_circle(Point p, Point centre, double radius) {
  const double dx = p.x - centre.x, dy = p.y - centre.y;
  return dx * dx + dy * dy <= radius * radius;
}

bool in_ellipse(Point p, Point centre, double rx, double ry) {
  const double dx = (p.x - centre.x) / rx, dy = (p.y - centre.y) / ry;
  return dx * dx + dy * dy <= 1.0;
}

bool in_rect(Point p, double left, double top, double right, double bottom) {
  return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

// A stroke of the given width along the segment a-b, with round ends.
bool in_stroke(Point p, Point a, Point b, double width) {
  const double vx = b.x - a.x, vy = b.y - a.y;
  const double t =
      std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  const double dx = p.x - (a.x + t * vx), dy = p.y - (a.y + t * vy);
  return dx * dx + dy * dy <= width * width / 4;
}

// A head-and-shoulders figure: a round head over a dome of shoulders that ends at the bottom
// edge of the drawing. `grow` widens every part (for the white outline around a figure).
struct Person {
  Point head;
  double head_radius;
  Point shoulders;  // centre of the dome's ellipse, on the bottom edge
  double shoulders_rx, shoulders_ry;
  double bottom;

  bool contains(Point p, double grow = 0) const {
    if (in_circle(p, head, head_radius + grow)) return true;
    return p.y <= bottom && in_ellipse(p, shoulders, shoulders_rx + grow, shoulders_ry + grow);
  }
};

constexpr double kBottom = 226;  // the last row of the drawing is 225

constexpr Person kLargePerson{{112, 80}, 36, {112, kBottom}, 85, 104, kBottom};
constexpr Person kSmallPerson{{193, 158}, 20, {192, kBottom}, 41, 40, kBottom};
constexpr double kOutline = 7;

// The balance scale: a knob on a post with a foot, a beam, and a pan hanging from each end.
bool in_scale(Point p) {
  constexpr double post_x = 196;
  constexpr double beam_y = 63;
  constexpr double pan_y = 96;
  constexpr double pan_radius = 12.5;
  constexpr double left_x = 172, right_x = 220;
  if (in_circle(p, {post_x, 50.5}, 7.5)) return true;                     // knob
  if (in_rect(p, post_x - 4, 50, post_x + 4, 116)) return true;           // post
  if (in_rect(p, post_x - 18, 112, post_x + 18, 119)) return true;        // foot
  if (in_stroke(p, {left_x, beam_y}, {right_x, beam_y}, 7)) return true;  // beam
  for (double x : {left_x, right_x}) {
    // Two cords from the beam's end to the rim, and the bowl below the rim.
    if (in_stroke(p, {x, beam_y}, {x - pan_radius + 1.5, pan_y}, 2.5)) return true;
    if (in_stroke(p, {x, beam_y}, {x + pan_radius - 1.5, pan_y}, 2.5)) return true;
    if (p.y >= pan_y - 1.5 && in_circle(p, {x, pan_y - 1.5}, pan_radius)) return true;
  }
  return false;
}

bool is_blue(Point p) {
  if (kSmallPerson.contains(p)) return true;
  if (kSmallPerson.contains(p, kOutline)) return false;  // the white outline
  return kLargePerson.contains(p) || in_scale(p);
}

uint8_t mix(uint8_t colour, double coverage) {
  return static_cast<uint8_t>(std::lround(255.0 + (colour - 255.0) * coverage));
}

}  // namespace

std::vector<uint8_t> draw_icon(uint32_t size) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  const double scale = kCanvas / size;
  for (uint32_t row = 0; row < size; ++row) {
    for (uint32_t column = 0; column < size; ++column) {
      int inside = 0;
      for (int sy = 0; sy < kSamplesPerAxis; ++sy) {
        for (int sx = 0; sx < kSamplesPerAxis; ++sx) {
          const Point p{(column + (sx + 0.5) / kSamplesPerAxis) * scale,
                        (row + (sy + 0.5) / kSamplesPerAxis) * scale};
          inside += is_blue(p) ? 1 : 0;
        }
      }
      const double coverage = inside / double(kSamplesPerAxis * kSamplesPerAxis);
      uint8_t* pixel = &rgba[(static_cast<size_t>(row) * size + column) * 4];
      for (int channel = 0; channel < 3; ++channel)
        pixel[channel] = mix(kIconBlue[channel], coverage);
      pixel[3] = 255;
    }
  }
  return rgba;
}

}  // namespace solvaren::tools
