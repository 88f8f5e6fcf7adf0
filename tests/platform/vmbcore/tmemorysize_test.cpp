// What a kept drawing counts for the undo list's memory limit: at least the
// heap it takes, and the bytes one can see it hold, its strokes' control
// points and its regions' objects, outlines and edges.
#include <gtest/gtest.h>

#include <functional>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define KOV_HEAP_OF_ASAN 1
#endif
#endif
#ifndef KOV_HEAP_OF_ASAN
#include <malloc.h>
#endif

#include "tlevel.h"
#include "tmemorysize.h"
#include "tregion.h"
#include "tstroke.h"
#include "tvectorimage.h"

namespace {

TStroke *line(TPointD a, TPointD b) {
  auto *stroke = new TStroke(std::vector<TThickPoint>{{a.x, a.y, 1}, {(a.x + b.x) / 2, (a.y + b.y) / 2, 1}, {b.x, b.y, 1}});
  stroke->setStyle(1);
  return stroke;
}

// n lines across and n down: (n - 1)^2 regions in one group.
TVectorImageP grid(int n) {
  TVectorImageP image(new TVectorImage());
  const double size = 10.0 * (n - 1);
  for (int i = 0; i < n; ++i) {
    image->addStroke(line({-1, 10.0 * i}, {size + 1, 10.0 * i}), false);
    image->addStroke(line({10.0 * i, -1}, {10.0 * i, size + 1}), false);
  }
  return image;
}

// n squares apart, each of four lines: n groups of one region.
TVectorImageP squares(int n) {
  TVectorImageP image(new TVectorImage());
  for (int i = 0; i < n; ++i) {
    const double x = 20.0 * i;
    image->addStroke(line({x - 1, 0}, {x + 11, 0}), false);
    image->addStroke(line({x - 1, 10}, {x + 11, 10}), false);
    image->addStroke(line({x, -1}, {x, 11}), false);
    image->addStroke(line({x + 10, -1}, {x + 10, 11}), false);
  }
  return image;
}

// n waves of 201 control points, apart, their regions never asked for.
TVectorImageP waves(int n) {
  TVectorImageP image(new TVectorImage());
  for (int i = 0; i < n; ++i) {
    std::vector<TThickPoint> points;
    for (int k = 0; k < 201; ++k) points.emplace_back(k, 10.0 * i + (k % 2), 1);
    image->addStroke(new TStroke(points), false);
  }
  return image;
}

// n squares, each inside the one before: regions with sub-regions.
TVectorImageP nested(int n) {
  TVectorImageP image(new TVectorImage());
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * i, b = 4.0 * n - 2.0 * i;
    image->addStroke(line({a - 0.5, a}, {b + 0.5, a}), false);
    image->addStroke(line({a - 0.5, b}, {b + 0.5, b}), false);
    image->addStroke(line({a, a - 0.5}, {a, b + 0.5}), false);
    image->addStroke(line({b, a - 0.5}, {b, b + 0.5}), false);
  }
  return image;
}

// What can be seen of a region and its sub-regions: the objects, outlines,
// edges, and the outlines of the groups inside (its holes).
std::size_t regionBytes(const TRegion *region) {
  std::size_t bytes = sizeof(TRegion) + region->getOutline().size() * sizeof(TPointD) +
                      std::size_t(region->getEdgeCount()) * sizeof(TEdge);
  for (int i = 0; i < region->getHoleCount(); ++i) bytes += region->getHole(i).size() * sizeof(TPointD);
  for (int i = 0; i < region->getSubregionCount(); ++i) bytes += regionBytes(region->getSubregion(i));
  return bytes;
}

struct Seen {
  std::size_t points = 0, regions = 0;
  int regionCount = 0;
};

Seen seen(const TVectorImage &image, bool regions) {
  Seen s;
  for (int i = 0; i < image.getStrokeCount(); ++i)
    s.points += std::size_t(image.getStroke(i)->getControlPointCount()) * sizeof(TThickPoint);
  if (!regions) return s;
  std::function<void(const TRegion *)> count = [&](const TRegion *r) {
    ++s.regionCount;
    for (int i = 0; i < r->getSubregionCount(); ++i) count(r->getSubregion(i));
  };
  for (int i = 0; i < image.getRegionCount(); ++i) {
    s.regions += regionBytes(image.getRegion(i));
    count(image.getRegion(i));
  }
  return s;
}

// The bytes of the heap in use.
std::size_t heapInUse() {
#ifdef KOV_HEAP_OF_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace

// A drawing kept by a record (a held image, or a level holding it) counts at
// least the heap it takes, as the allocator tells, and what one can see it
// hold (its control points and its regions), whatever its shape: many
// regions in one group, many groups, regions inside regions, or strokes
// alone.
TEST(TMemorySize, AKeptDrawingCountsAtLeastTheHeapItTakes) {
  struct Case {
    const char *name;
    std::function<TVectorImageP()> make;
    int regions;  // at least; none: never asked for
  };
  const Case cases[] = {
      {"a grid", [] { return grid(40); }, 39 * 39},
      {"squares apart", [] { return squares(400); }, 400},
      {"squares inside squares", [] { return nested(150); }, 150},
      {"strokes without regions", [] { return waves(300); }, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = heapInUse();
    const TVectorImageP drawing = c.make();
    if (c.regions) drawing->findRegions();
    const std::size_t heap = heapInUse() - before;
    const Seen s = seen(*drawing, c.regions > 0);
    ASSERT_GE(s.regionCount, c.regions);
    if (c.regions) ASSERT_GT(s.regions, s.points) << "the regions take the most";
    THeldObjects image, level, none;
    image.addImage(drawing.getPointer());
    TLevelP holder(new TLevel());
    holder->setFrame(TFrameId(1), drawing);
    level.addLevel(holder.getPointer());
    // The allocator's own rounding aside.
    EXPECT_GE(image.bytesBeyond(none), heap - heap / 20);
    EXPECT_GE(image.bytesBeyond(none), s.points + s.regions);
    EXPECT_GE(level.bytesBeyond(none), s.points + s.regions);
    EXPECT_GE(TMemorySize::level(holder.getPointer()), image.bytesBeyond(none));
    EXPECT_EQ(image.bytesBeyond(level), 0u);
  }
}
