// Drawings saved by earlier versions (tests/data/vmbcore/formerfills, before
// strokes closed on themselves by their thickness; tests/data/vmbcore/
// laterfills, by the version users have; see the README in each) show, once
// loaded and once saved again, the fill that version showed at every sample
// point away from the ink.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "regionjudge.h"
#include "testpaths.h"
#include "tpli.h"
#include "tregion.h"

namespace {
struct Shown {
  int frame = 0;
  regionjudge::Grid grid;
  std::vector<int> styles;  // at each cell's centre
};

std::vector<Shown> readShown(const std::string &path) {
  std::ifstream in(path);
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<Shown> out;
  for (int f = 0; f < count && in; ++f) {
    Shown s;
    in >> word >> s.frame >> s.grid.origin.x >> s.grid.origin.y >> s.grid.pixel >> s.grid.lx >> s.grid.ly;
    while (int(s.styles.size()) < s.grid.size() && in >> word) {
      const size_t star = word.find('*');
      s.styles.insert(s.styles.end(), size_t(std::stoi(word.substr(star + 1))), std::stoi(word.substr(0, star)));
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Points where the image shows another fill than the one recorded, away
// from the ink by a cell: lost fills, other styles, fills that were not.
struct Differences {
  int lost = 0, other = 0, added = 0, judged = 0;
  TPointD first;
  int total() const { return lost + other + added; }
};

Differences compare(const TVectorImage &image, const Shown &shown) {
  std::vector<const TStroke *> strokes;
  for (int i = 0; i < image.getStrokeCount(); ++i) strokes.push_back(image.getStroke(i));
  const std::vector<uint8_t> nearInk = regionjudge::inkCells(strokes, shown.grid, shown.grid.pixel);
  std::vector<const TRegion *> regions;
  std::vector<int> regionOf;
  regionjudge::regionCells(image, shown.grid, regions, regionOf);
  Differences d;
  for (int c = 0; c < shown.grid.size(); ++c) {
    if (nearInk[c]) continue;
    d.judged++;
    const int now = regionOf[c] >= 0 ? regions[regionOf[c]]->getStyle() : 0, then = shown.styles[c];
    if (now == then) continue;
    if (d.total() == 0) d.first = shown.grid.centre(c % shown.grid.lx, c / shown.grid.lx);
    (then && !now ? d.lost : then && now ? d.other : d.added)++;
  }
  return d;
}

// The frames of each set where the computer and the fills that version
// showed still disagree, not yet mended, with the points of each kind that
// differ (lost, another fill, a fill where there was none), loaded and saved
// again alike. A listed frame differing at more points of a kind, at fewer,
// or at none fails too: the lists shrink as the computer is mended.
struct Known {
  int lost, other, added;
};
struct FileSet {
  const char *folder;
  std::map<int, Known> known;
};
const std::vector<FileSet> &fileSets() {
  static const std::vector<FileSet> sets = {
      {"formerfills",
       {
           {37, {1207, 0, 0}},
       }},
      {"laterfills", {}},
  };
  return sets;
}
}  // namespace

TEST(TPliFormerFiles, DrawingsKeepTheFillsTheyShowed) {
  for (const FileSet &set : fileSets()) {
    SCOPED_TRACE(set.folder);
    const std::string dir = kovtest::dataDir() + "/vmbcore/" + set.folder;
    const TPliLevel level = TPli::load(TFilePath(dir + "/drawings.pli"));
    const std::vector<Shown> shown = readShown(dir + "/drawings.fills");
    ASSERT_EQ(shown.size(), level.frames.size());
    ASSERT_GE(shown.size(), 100u);
    const TPliLevel resaved = TPli::decode(TPli::encode(level));
    std::map<std::string, int> drawings;
    long long judged = 0, differing = 0;
    for (size_t f = 0; f < shown.size(); ++f) {
      ASSERT_EQ(level.frames[f].first, TFrameId(shown[f].frame));
      ASSERT_EQ(int(shown[f].styles.size()), shown[f].grid.size()) << "frame " << shown[f].frame;
      for (const TPliLevel *l : {&level, &resaved}) {
        const Differences d = compare(*l->frames[f].second, shown[f]);
        const std::string what = l == &level ? "loaded" : "saved again";
        judged += d.judged, differing += d.total();
        const auto known = set.known.find(shown[f].frame);
        if (known != set.known.end()) {
          const Known &k = known->second;
          if (d.lost > k.lost || d.other > k.other || d.added > k.added)
            ADD_FAILURE() << "frame " << shown[f].frame << " " << what << " (listed with " << k.lost << ", " << k.other
                          << ", " << k.added << ") got worse: " << d.lost << " lost their fill, " << d.other
                          << " show another, " << d.added << " show a fill where there was none";
          else if (d.lost < k.lost || d.other < k.other || d.added < k.added)
            ADD_FAILURE() << "frame " << shown[f].frame << " " << what << " (listed with " << k.lost << ", " << k.other
                          << ", " << k.added << ") now differs at " << d.lost << ", " << d.other << ", " << d.added
                          << ": update its entry, or remove it when none";
        }
        if (d.total() == 0) continue;
        drawings[what]++;
        if (d.total() > 100) drawings[what + ", over 100 points"]++;
        if (d.lost) drawings[what + ", a fill lost"]++;
        if (d.other) drawings[what + ", another fill"]++;
        if (d.added) drawings[what + ", a fill where there was none"]++;
        if (known != set.known.end()) continue;
        ADD_FAILURE() << "frame " << shown[f].frame << " " << what << ": " << d.total() << " of " << d.judged
                      << " points differ (" << d.lost << " lost their fill, " << d.other << " show another, " << d.added
                      << " show a fill where there was none), e.g. at " << d.first.x << ", " << d.first.y;
      }
    }
    std::string summary;
    for (const auto &[what, n] : drawings) summary += "  drawings " + what + ": " + std::to_string(n) + "\n";
    std::printf("%s: %zu drawings, %lld points judged, %lld differ\n%s", set.folder, shown.size(), judged, differing,
                summary.c_str());
    EXPECT_GT(judged, 1000000);
  }
}
