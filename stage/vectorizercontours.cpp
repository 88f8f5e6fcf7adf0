// Boundary contours: chains of nodes around every ink area, clockwise in
// buffer order, one node per gap of paper around a boundary pixel.
#include "vectorizerwork.h"

namespace Vectorizer {

namespace {

// The eight neighbours, clockwise from the upper left in buffer order.
constexpr int NX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int NY[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

}  // namespace

int Work::newNode(int x, int y) {
  const int index = int(m_nodes.size());
  const std::int64_t pixel = std::int64_t(y) * m_lx + x;
  ContourNode node;
  node.x = x;
  node.y = y;
  node.nextInPixel = m_heads.get(pixel);
  m_nodes.push_back(node);
  m_heads.set(pixel, index);
  return index;
}

bool Work::nodeOn(int node, int x, int y) const {
  return node != None && m_nodes[node].x == x && m_nodes[node].y == y;
}

int Work::firstLinkedNode(int x, int y) const {
  for (int n = firstNode(x, y); n != None; n = m_nodes[n].nextInPixel)
    if (m_nodes[n].linked()) return n;
  return None;
}

void Work::linkContours() {
  bool in[8];
  for (int y = 1; y <= m_ly - 2; ++y)
    for (int x = 2; x <= m_lx - 2; ++x) {
      if (!pixel(x, y).ink) continue;
      for (int i = 0; i < 8; ++i) in[i] = ink(x + NX[i], y + NY[i]);
      if (in[1] && in[3] && in[5] && in[7]) continue;
      int start = None;
      for (int j = 0; j < 8; ++j)
        if (in[j] && !in[(j + 1) & 7]) {
          start = j;
          break;
        }
      if (start == None) continue;
      int j = start;
      for (int gap = 0; gap < 8; ++gap) {
        int k = j + 2;
        while (!in[k & 7]) ++k;
        // A single diagonal pixel between two edge neighbours is no gap.
        if (!((j & 1) && k == j + 2))
          link(x, y, x + NX[j], y + NY[j], x + NX[k & 7], y + NY[k & 7]);
        j = k & 7;
        while (in[(j + 1) & 7]) j = (j + 1) & 7;
        if (j == start) break;
      }
    }
}

// Joins the contour through P, coming from A and going on to B.
void Work::link(int px, int py, int ax, int ay, int bx, int by) {
  int found = None;
  for (int n = firstNode(px, py); n != None; n = m_nodes[n].nextInPixel) {
    if (!m_nodes[n].live()) continue;
    const bool fromA = nodeOn(m_nodes[n].prev, ax, ay), toB = nodeOn(m_nodes[n].next, bx, by);
    if (!fromA && !toB) continue;
    if (found == None) {
      found = n;
      continue;
    }
    // Two pieces of one contour meet here: the later node merges into the
    // first one and dies.
    ContourNode &y = m_nodes[n];
    if (fromA) {
      m_nodes[found].prev = y.prev;
      m_nodes[y.prev].next = found;
    }
    if (toB) {
      m_nodes[found].next = y.next;
      m_nodes[y.next].prev = found;
    }
    y.prev = y.next = None;
    y.x = y.y = -1;
    return;
  }
  const int node = found != None ? found : newNode(px, py);
  // A node on A or B that could not be linked would start nothing: none is
  // made.
  const int a = m_nodes[node].prev == None ? newNode(ax, ay) : None;
  const int b = m_nodes[node].next == None ? newNode(bx, by) : None;
  if (b != None) {
    m_nodes[node].next = b;
    m_nodes[b].prev = node;
  }
  if (a != None) {
    m_nodes[node].prev = a;
    m_nodes[a].next = node;
  }
}

}  // namespace Vectorizer
