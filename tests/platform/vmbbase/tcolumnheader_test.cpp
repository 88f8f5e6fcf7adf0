/*
 * Exercises a doubly linked chain of headers, in which link joins two neighbours and update walks
 * forward, giving each header an index and a position equal to the widths before it. Numbers
 * change only through update, so the cases relink or resize first, then update from the place of
 * the change and read the results.
 */
#include "tcolumnheader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds a reference to every header, so the raw pointers from operator[] last as long as their
// entry does.
struct Chain {
  std::vector<TSmartPointerT<TColumnHeader>> headers;
  explicit Chain(int count) {
    for (int i = 0; i < count; ++i) {
      headers.emplace_back(new TColumnHeader);
      if (i > 0) TColumnHeader::link(headers[i - 1].getPointer(), headers[i].getPointer());
    }
    // An empty chain has no head to update.
    if (count) headers[0]->update();
  }
  TColumnHeader *operator[](int i) const { return headers[i].getPointer(); }
};

TEST(TColumnHeader, UpdateNumbersTheChainAndSumsWidths) {
  Chain chain(4);
  chain[1]->setWidth(10);
  chain[0]->update();
  // Three headers keep the default width of 60 and the second has 10: 0, 60, 60 + 10 = 70, 70 + 60
  // = 130.
  const int expectedPositions[] = {0, 60, 70, 130};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(chain[i]->getIndex(), i);
    EXPECT_EQ(chain[i]->getPosition(), expectedPositions[i]);
  }
  EXPECT_EQ(chain[0]->getPrev(), nullptr);
  EXPECT_EQ(chain[3]->getNext(), nullptr);
}

TEST(TColumnHeader, InsertingAndRemovingRenumbersFromThePlaceOfTheChange) {
  Chain chain(3);
  TSmartPointerT<TColumnHeader> inserted(new TColumnHeader);
  // Insert between 0 and 1.
  TColumnHeader::link(chain[0], inserted.getPointer());
  TColumnHeader::link(inserted.getPointer(), chain[1]);
  inserted->update();
  EXPECT_EQ(inserted->getIndex(), 1);
  EXPECT_EQ(chain[1]->getIndex(), 2);
  EXPECT_EQ(chain[2]->getIndex(), 3);
  // Three default widths now come before it: 3 * 60 = 180.
  EXPECT_EQ(chain[2]->getPosition(), 180);

  // Remove it again: neighbours linked to each other, own links cleared.
  TColumnHeader::link(chain[0], chain[1]);
  // A null on one side clears only the other side's link, so taking a header out needs both calls.
  TColumnHeader::link(nullptr, inserted.getPointer());
  TColumnHeader::link(inserted.getPointer(), nullptr);
  chain[1]->update();
  EXPECT_EQ(chain[1]->getIndex(), 1);
  EXPECT_EQ(chain[2]->getIndex(), 2);
  EXPECT_EQ(inserted->getPrev(), nullptr);
  EXPECT_EQ(inserted->getNext(), nullptr);
  EXPECT_EQ(chain[0]->getNext(), chain[1]);
}

TEST(TColumnHeader, RelinkingClearsTheLinkThatPointedBack) {
  Chain chain(3);
  TSmartPointerT<TColumnHeader> other(new TColumnHeader);
  // 0 now goes to `other`: 1 must no longer claim 0 as its predecessor.
  TColumnHeader::link(chain[0], other.getPointer());
  EXPECT_EQ(chain[1]->getPrev(), nullptr);
  chain[1]->update();
  EXPECT_EQ(chain[1]->getIndex(), 0);
  EXPECT_EQ(chain[2]->getIndex(), 1);
}

TEST(TColumnHeader, ReleasedHeaderLeavesNoDanglingLinks) {
  Chain chain(3);
  TColumnHeader *first = chain[0], *last = chain[2];
  // Drops the only reference. The outer two are still held, so first and last stay valid.
  chain.headers[1] = nullptr;  // the middle one is deleted while linked
  EXPECT_EQ(first->getNext(), nullptr);
  EXPECT_EQ(last->getPrev(), nullptr);
  // With no predecessor left, it counts as a head and starts again at 0.
  last->update();
  EXPECT_EQ(last->getIndex(), 0);
}

TEST(TColumnHeader, UpdateStopsOnACycle) {
  Chain chain(3);
  TColumnHeader::link(chain[2], chain[0]);  // closes the ring
  chain[0]->update();                       // must return
  TColumnHeader::link(chain[2], nullptr);
  chain[0]->update();
  EXPECT_EQ(chain[0]->getIndex(), 0);
  EXPECT_EQ(chain[2]->getIndex(), 2);
}

}  // namespace
