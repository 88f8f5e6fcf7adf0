/*
 * Hit-tests the visited players in turn by carrying the stage point back into each image's own
 * coordinates, and keeps the best distance and its column from one player to the next.
 */
#include "stagepicker.h"

#include <cmath>

#include "trasterimage.h"
#include "tvectorimage.h"

namespace Stage {

Picker::Picker(const TAffine &viewAff, const TPointD &point) : m_point(point), m_viewAff(viewAff) {}

void Picker::onImage(const Player &player) {
  TImageP image(player.m_image);
  if (!image) return;
  const TAffine m = m_viewAff * player.m_placement;
  if (m.det() == 0) return;  // squeezed to nothing: nothing lies under a point
  const TPointD p = m.inv() * m_point;

  if (TVectorImageP vi = image) {
    if (vi->getRegionStyle(p) != 0) {
      m_minDistance = 5.0;
      m_column = player.m_column;
      return;
    }
    double w = 0, distance2 = 0;
    int index = -1;
    // Strictly nearer only: over an area hit (5) a stroke needs a squared distance below 5, about
    // 2.2 units away; at 6 the area keeps the column.
    if (vi->getNearestStroke(p, w, index, distance2, true) && distance2 < m_minDistance) {
      m_minDistance = distance2;
      m_column = player.m_column;
    }
  } else if (TRasterImageP ri = image) {
    double dpiX = 0, dpiY = 0;
    ri->getDpi(dpiX, dpiY);
    TRaster32P ras = ri->getRaster();
    if (dpiX == 0 || dpiY == 0 || !ras) return;
    // The pixel whose square, as drawn centred on the origin, holds p.
    const int lx = ras->getLx(), ly = ras->getLy();
    // floor and not a cast: -0.5 becomes -1 and misses, where a cast would give pixel 0. At 120
    // dpi and 640 pixels wide, p.x = 10 gives 12 + 320, pixel 332.
    const double px = std::floor(p.x * dpiX * 0.01 + lx / 2.0);
    const double py = std::floor(p.y * dpiY * 0.01 + ly / 2.0);
    if (!(px >= 0 && px < lx && py >= 0 && py < ly)) return;
    const int x = int(px), y = int(py);
    if (ras->pixels(y)[x].m != 0) {
      m_minDistance = 5.0;
      m_column = player.m_column;
    }
  }
}

int Picker::getColumnIndex() const { return m_minDistance > 10000 ? -1 : m_column; }

}  // namespace Stage
