/*
 * Builds drawings between two vector images. The constructor does the work that doesn't depend on
 * t: it pairs strokes by index, brings both strokes of a pair to equally many control points and
 * picks the ids of last-key strokes shown alone. tween then only blends the prepared points, so it
 * can be called for many values of t. Fills come last, as regions must be found before they can be
 * looked up by id.
 */
#include "tinbetween.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {
// Splits the longest chunks in half until the stroke has `chunks` chunks.
std::vector<TThickPoint> refined(const TStroke &s, int chunks) {
  std::vector<TThickQuadratic> list;
  for (int i = 0; i < s.getChunkCount(); ++i) list.push_back(s.getChunk(i));
  // Each round replaces one chunk by its two halves, so going from 2 chunks to 4 takes two rounds.
  while (int(list.size()) < chunks) {
    size_t longest = 0;
    double best = -1;
    for (size_t i = 0; i < list.size(); ++i) {
      double l = list[i].getLength();
      if (l > best) best = l, longest = i;
    }
    TThickQuadratic a, b;
    list[longest].split(0.5, a, b);
    list[longest] = a;
    list.insert(list.begin() + longest + 1, b);
  }
  // Neighbouring chunks share an end point, so n chunks give 2n + 1 points: 3 chunks give 7.
  std::vector<TThickPoint> pts{list.front().p0};
  for (const TThickQuadratic &q : list) pts.push_back(q.p1), pts.push_back(q.p2);
  return pts;
}

void collectFills(TRegion *r, std::vector<std::pair<TRegionId, int>> &out) {
  if (r->getStyle()) out.push_back({r->getId(), r->getStyle()});
  for (int i = 0; i < r->getSubregionCount(); ++i) collectFills(r->getSubregion(i), out);
}
}  // namespace

struct TInbetween::Imp {
  TVectorImageP first, last;
  struct Pair {
    // Borrowed from first and last, whose handles keep the images alive.
    const TStroke *a, *b;
    std::vector<TThickPoint> pa, pb;
    int bId;  // the id of b shown alone: its own unless a stroke of a holds it
  };
  std::vector<Pair> pairs;
};

TInbetween::TInbetween(const TVectorImageP &first, const TVectorImageP &last) : m_imp(std::make_unique<Imp>()) {
  m_imp->first = first;
  m_imp->last = last;
  int na = first ? first->getStrokeCount() : 0, nb = last ? last->getStrokeCount() : 0;
  std::set<int> idsOfA;
  for (int i = 0; i < na; ++i) idsOfA.insert(first->getStroke(i)->getId());
  for (int i = 0; i < std::max(na, nb); ++i) {
    Imp::Pair p{i < na ? first->getStroke(i) : nullptr, i < nb ? last->getStroke(i) : nullptr, {}, {}, 0};
    // Chosen once here, so the stroke keeps the same id in every drawing that tween makes.
    if (p.b) p.bId = idsOfA.count(p.b->getId()) ? TStroke::newId() : p.b->getId();
    if (p.a && p.b) {
      int chunks = std::max(p.a->getChunkCount(), p.b->getChunkCount());
      p.pa = refined(*p.a, chunks);
      p.pb = refined(*p.b, chunks);
    }
    m_imp->pairs.push_back(std::move(p));
  }
}

TInbetween::~TInbetween() = default;

TVectorImageP TInbetween::tween(double t) const {
  t = std::clamp(t, 0.0, 1.0);
  TVectorImageP out(new TVectorImage());
  if (m_imp->first) out->setPalette(m_imp->first->getPalette());
  for (const Imp::Pair &p : m_imp->pairs) {
    TStroke *s = nullptr;
    if (p.a && p.b) {
      std::vector<TThickPoint> pts(p.pa.size());
      // At t = 0.25 a coordinate going from 10 to 30 becomes 0.75 * 10 + 0.25 * 30 = 15.
      for (size_t i = 0; i < pts.size(); ++i) pts[i] = (1 - t) * p.pa[i] + t * p.pb[i];
      s = new TStroke(pts);
      s->setId(p.a->getId());
      s->setStyle(p.a->getStyle());
      if (p.a->isSelfLoop() && p.b->isSelfLoop()) s->setSelfLoop(true);
    } else if (p.a && t < 0.5) {
      s = new TStroke(*p.a);
    } else if (p.b && t >= 0.5) {
      s = new TStroke(*p.b);
      s->setId(p.bId);
    }
    if (s) out->addStroke(s, false);
  }
  if (m_imp->first && m_imp->first->isComputedRegionAlmostOnce()) {
    out->findRegions();
    std::vector<std::pair<TRegionId, int>> fills;
    for (int i = 0; i < m_imp->first->getRegionCount(); ++i) collectFills(m_imp->first->getRegion(i), fills);
    // A fill whose region id isn't found in the new drawing is dropped.
    for (auto &[id, style] : fills)
      if (TRegion *r = out->getRegion(id)) r->setStyle(style);
  }
  return out;
}
