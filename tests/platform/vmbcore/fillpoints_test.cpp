// Drawings kept as their strokes' control points, with points in areas the
// ink parts (tests/data/vmbcore/fillpoints/*.txt): in every order of their
// strokes, drawn one by one with the regions updated after each as the pen
// does and computed at once, a fill at each point paints the area holding
// it and no other point, and the judge from pixels finds no fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "regionjudge.h"
#include "testpaths.h"
#include "tstroke.h"
#include "tvectorimage.h"

namespace {
struct FillPoint {
  TPointD p;
  std::string what;
};

struct Drawing {
  std::string name;
  std::vector<std::vector<TThickPoint>> strokes;
  std::vector<FillPoint> points;
};

// Lines `stroke ...` start a stroke, `x y thickness` lines are its control
// points, `point x y what` lines the points; `#` starts a comment.
Drawing readDrawing(const std::filesystem::path &path) {
  Drawing d;
  d.name = path.filename().string();
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    if (first == "stroke") {
      d.strokes.emplace_back();
    } else if (first == "point") {
      FillPoint f;
      words >> f.p.x >> f.p.y;
      std::getline(words >> std::ws, f.what);
      d.points.push_back(f);
    } else if (!d.strokes.empty()) {
      double x = std::stod(first), y, thick;
      if (words >> y >> thick) d.strokes.back().push_back(TThickPoint(x, y, thick));
    }
  }
  return d;
}
}  // namespace

TEST(FillPoints, AFillPaintsOnlyTheAreaHoldingItsPoint) {
  std::vector<Drawing> drawings;
  for (const auto &entry : std::filesystem::directory_iterator(kovtest::dataDir() + "/vmbcore/fillpoints"))
    if (entry.path().extension() == ".txt") drawings.push_back(readDrawing(entry.path()));
  ASSERT_FALSE(drawings.empty());
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kov-fillpoints";
  std::filesystem::create_directories(folder);
  for (const Drawing &d : drawings) {
    ASSERT_GE(d.strokes.size(), 1u) << d.name;
    ASSERT_GE(d.points.size(), 2u) << d.name;
    std::vector<int> order(d.strokes.size());
    std::iota(order.begin(), order.end(), 0);
    do {
      for (const bool oneByOne : {true, false}) {
        std::string how = d.name + ", strokes", file = d.name.substr(0, d.name.rfind('.'));
        for (int k : order) how += " " + std::to_string(k), file += "-" + std::to_string(k);
        how += oneByOne ? ", one by one" : ", at once";
        TVectorImageP image(new TVectorImage());
        if (oneByOne) image->findRegions();
        for (int k : order) image->addStroke(new TStroke(d.strokes[k]), oneByOne);
        if (!oneByOne) image->findRegions();
        // A fill of its own at each point: each point shows its own.
        for (size_t i = 0; i < d.points.size(); ++i)
          EXPECT_TRUE(image->fill(d.points[i].p, int(i) + 1)) << how << ": no region at the point " << d.points[i].what;
        for (size_t i = 0; i < d.points.size(); ++i) {
          const int shown = image->getRegionStyle(d.points[i].p);
          EXPECT_EQ(shown, int(i) + 1) << how << ": the point " << d.points[i].what << " shows "
                                       << (shown > 0 ? "the fill made at the point " + d.points[shown - 1].what : "none");
        }
        const std::string png = (folder / (file + (oneByOne ? "-onebyone.png" : ".png"))).string();
        const regionjudge::Verdict v = regionjudge::judge(*image, 0.25, png);
        ASSERT_TRUE(v.decided) << how << ": " << v.undecided;
        for (const std::string &f : v.faults) ADD_FAILURE() << how << " (drawn in " << png << "): " << f;
      }
    } while (std::next_permutation(order.begin(), order.end()));
  }
}
