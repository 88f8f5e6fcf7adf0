// How the boxes of a room share its area.
#include <gtest/gtest.h>

#include "layoutregion.h"

namespace {

struct Child {
  int size;  // 0: flexible
};

std::vector<TRect> layOut(LayoutContainerRegion::Kind kind, std::vector<Child> children, const TRect &r) {
  LayoutContainerRegion box(kind, 1, false);
  std::vector<LayoutRegion *> kids;
  for (const Child &c : children) {
    auto *k = new LayoutSimpleRegion(nullptr, c.size ? c.size : 1, c.size != 0);
    kids.push_back(k);
    box.add(k);
  }
  box.setGeometry(r);
  std::vector<TRect> out;
  for (LayoutRegion *k : kids) out.push_back(k->m_rect);
  return out;
}

TEST(LayoutRegion, BoxesShareTheirAreaWithTheRemainderToTheFirstChild) {
  using K = LayoutContainerRegion;
  struct Case {
    K::Kind kind;
    std::vector<Child> children;
    TRect area;
    std::vector<TRect> expected;
  } cases[] = {
      {K::Vertical, {{0}, {0}, {0}}, TRect(0, 0, 49, 99),
       {TRect(0, 66, 49, 99), TRect(0, 33, 49, 65), TRect(0, 0, 49, 32)}},  // 34, 33, 33 from the top
      {K::Vertical, {{40}, {0}, {0}}, TRect(0, 0, 49, 99),
       {TRect(0, 60, 49, 99), TRect(0, 30, 49, 59), TRect(0, 0, 49, 29)}},  // 40, 30, 30
      {K::Horizontal, {{0}, {0}, {0}}, TRect(10, 5, 109, 20),
       {TRect(10, 5, 43, 20), TRect(44, 5, 76, 20), TRect(77, 5, 109, 20)}},
      {K::Horizontal, {{30}, {0}}, TRect(0, 0, 99, 9), {TRect(0, 0, 29, 9), TRect(30, 0, 99, 9)}},
      // The remainder is lost when the first child is fixed.
      {K::Horizontal, {{10}, {0}, {0}}, TRect(0, 0, 100, 9),
       {TRect(0, 0, 9, 9), TRect(10, 0, 54, 9), TRect(55, 0, 99, 9)}},
      // One child takes the whole area whatever its size.
      {K::Vertical, {{40}}, TRect(0, 0, 9, 99), {TRect(0, 0, 9, 99)}},
      // An overlapped box of width 300: a 100 x 75 child 20 pixels from the
      // right and bottom edges, the others fill the box.
      {K::Overlapped, {{0}, {0}}, TRect(0, 0, 299, 199), {TRect(180, 20, 279, 94), TRect(0, 0, 299, 199)}},
      {K::Overlapped, {{40}, {0}}, TRect(0, 0, 299, 199), {TRect(240, 20, 279, 49), TRect(0, 0, 299, 199)}},
  };
  for (const Case &c : cases) {
    std::vector<TRect> got = layOut(c.kind, c.children, c.area);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], c.expected[i]) << "kind " << c.kind << " child " << i << ": " << got[i].x0 << ","
                                       << got[i].y0 << "," << got[i].x1 << "," << got[i].y1;
  }
}

}  // namespace
