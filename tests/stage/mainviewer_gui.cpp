// The level view pane in a running toolkit: title, toggles, a guide dragged
// out of a ruler and back, the context menu and keys.
#include "mainviewer.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>

#include "drawings.h"
#include "ruler.h"
#include "sceneproperties.h"
#include "stagetestutil.h"
#include "childsheetcommands.h"
#include "levelset.h"
#include "tapplication.h"
#include "tguicommand.h"
#include "tcontextmenu.h"
#include "tobserverregistry.h"
#include "tpopupmenu.h"
#include "tscenemodel.h"
#include "tviewer.h"
#include "txsheet.h"
#include "viewerpaintcache.h"
#include "viewertoggle.h"
// Last: the X headers define None.
#include "../toolkit/core/toolkitrun.h"
#include "viewergrab.h"

namespace {

using namespace toolkitrun;
using namespace stagetest;

std::string narrow(const std::wstring &w) { return std::string(w.begin(), w.end()); }

// The grey of the guides' dashed lines.
constexpr uint32_t GuideGrey = 0xb2b2b2;

// Pixels of the colour in the columns x - 1 to x + 1.
int countColumn(TWidget *w, int x, uint32_t colour) {
  XSync(display(), False);
  XImage *image = XGetImage(display(), windowOf(w), x - 1, 0, 3, w->getLy(), AllPlanes, ZPixmap);
  if (!image) return -1;
  int n = 0;
  for (int y = 0; y < w->getLy(); ++y)
    for (int i = 0; i < 3; ++i) n += (XGetPixel(image, i, y) & 0xFFFFFF) == colour;
  XDestroyImage(image);
  return n;
}

// A level view pane on `shell` over `rows` drawings of level A (a square
// each, moved and recoloured row by row) in the first `columns` columns,
// the first row current.
MainViewer *makePlayPane(StepShell &shell, std::list<Level> &levels, std::list<Drawing> &drawings,
                         int rows, int columns = 1) {
  auto *pane = static_cast<MainViewer *>(TFrame::create(&shell, "P_LevelView", TFrame::TitleText));
  pane->setPlacement(TRect(10, 10, 409, 309));
  TXsheet *sheet = TApplication::instance()->getXsheet();
  Level &level = levels.emplace_back(L"A");
  for (int r = 0; r < rows; ++r) {
    Drawing &d = drawings.emplace_back();
    const int fill = d.style(TPixelRGBM32(30 * r, 200 - 20 * r, 90));
    d.fillPolygon(square(TPointD(-100 + 25 * r, 10), 60), fill, fill, 3);
    level.add(r + 1, d.image.getPointer());
    for (int c = 0; c < columns; ++c) sheet->setCell(r, c, level.cell(r + 1));
  }
  sheet->updateFrameCount();
  TApplication::instance()->setCurrentRow(0);
  return pane;
}

}  // namespace

TEST(LevelViewPane, TitleTogglesGuidesMenuAndKeys) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static MainViewer *pane = nullptr;
    shell.onInit = [](StepShell &s) {
      pane = static_cast<MainViewer *>(TFrame::create(&s, "P_LevelView", TFrame::TitleText));
      pane->setPlacement(TRect(10, 10, 609, 459));
      TApplication::instance()->getScene().getProperties()->setPlayRange(0, 5);
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(pane->getViewer())) && pane->getViewer()->getLx() > 500; },
        [] {
          pane->activate();
          record("attached", pane->isAttached());
          record("title", narrow(pane->getTitle()));
          record("viewer", pane->getViewer()->getGeometry().x0);
          record("xRulerHeight", pane->getXRuler()->getLy());
          record("yRulerWidth", pane->getYRuler()->getLx());
          TObserverRegistry::instance()->setSceneModified(false);
          // The grid toggle.
          click(pane->getGridToggle(), 3, 3);
          return true;
        },
        wait(200),
        [] {
          record("gridOn", pane->getViewer()->isGridVisible() && pane->getGridToggle()->getStatus());
          click(pane->getGridToggle(), 3, 3);
          return true;
        },
        settled(),
        [] {
          record("gridOff", !pane->getViewer()->isGridVisible() && !pane->getGridToggle()->getStatus());
          // A guide dragged from the top ruler 100 pixels right of the
          // centre down into the view.
          Ruler *r = pane->getXRuler();
          moveTo(r, r->getLx() / 2 + 100, 5);
          press(1, true);
          return true;
        },
        wait(100),
        [] {
          moveTo(pane->getViewer(), pane->getXRuler()->getLx() / 2 + 100, 200);
          return true;
        },
        wait(100),
        [] {
          press(1, false);
          return true;
        },
        settled(),
        [] {
          const auto &guides = TApplication::instance()->getScene().getProperties()->getHGuides();
          record("guides", guides.size());
          const double zoom = pane->getViewer()->getViewState().zoom;
          record("guide", guides.empty() ? 0 : std::lround(guides[0] * zoom));
          record("modified", TObserverRegistry::instance()->isSceneModified());
          const int x = pane->getXRuler()->getLx() / 2 + 100;
          record("dashed", countColumn(pane->getViewer(), x, GuideGrey) > 50);
          record("onRuler", hex(pixel(pane->getXRuler(), x, 5)));
          // Picked up 3 pixels off and dragged out past the top edge.
          Ruler *r = pane->getXRuler();
          moveTo(r, x + 2, 5);
          press(1, true);
          return true;
        },
        wait(100),
        [] {
          Ruler *r = pane->getXRuler();
          moveTo(r, r->getLx() / 2 + 100, r->getLy() + 10);
          return true;
        },
        wait(100),
        [] {
          press(1, false);
          return true;
        },
        wait(300),
        [] {
          record("guidesAfter",
                 TApplication::instance()->getScene().getProperties()->getHGuides().size());
          const int x = pane->getXRuler()->getLx() / 2 + 100;
          record("dashedAfter", countColumn(pane->getViewer(), x, GuideGrey));
          // The context menu.
          moveTo(pane->getViewer(), 50, 50);
          press(3, true);
          press(3, false);
          return true;
        },
        wait(300),
        [] {
          std::string names;
          if (TContextMenu *menu = TContextMenu::getLastMenu())
            for (int i = 0; i < menu->getSonCount(); ++i)
              if (auto *item = dynamic_cast<TPopupMenuItem *>(menu->getSon(i)))
                if (!item->getTitle().empty()) names += narrow(item->getTitle()) + ";";
          record("menu", names);
          tap(XK_Escape);
          return true;
        },
        wait(200),
        // Down steps a frame: the title follows.
        [] {
          moveTo(pane->getViewer(), 300, 200);
          tap(XK_Down);
          return true;
        },
        wait(300),
        [] {
          record("titleAfterDown", narrow(pane->getTitle()));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["attached"], "1");
  EXPECT_EQ(run["title"], "Scene: noname  ::  Frame: 1");
  EXPECT_EQ(run["viewer"], "11");
  EXPECT_EQ(run["xRulerHeight"], "10");
  EXPECT_EQ(run["yRulerWidth"], "10");
  EXPECT_EQ(run["gridOn"], "1");
  EXPECT_EQ(run["gridOff"], "1");
  EXPECT_EQ(run["guides"], "1");
  EXPECT_EQ(run["guide"], "100");
  EXPECT_EQ(run["modified"], "1");
  EXPECT_EQ(run["dashed"], "1");
  EXPECT_EQ(run["onRuler"], "0000ff");
  EXPECT_EQ(run["guidesAfter"], "0");
  EXPECT_EQ(run["dashedAfter"], "0");
  EXPECT_EQ(run["menu"], "Reset View;Activate Onion Skin;");
  EXPECT_EQ(run["titleAfterDown"], "Scene: noname  ::  Frame: 2");
}

// A room switched away deactivates its panes: the hidden viewer keeps no
// pictures and no context (whose window buffers would stay), and shown
// again it paints the same pixels.
TEST(LevelViewPane, HiddenPaneKeepsNoPictures) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static MainViewer *pane = nullptr;
    static std::unique_ptr<Level> level;
    static std::unique_ptr<Drawing> drawing;
    static std::unique_ptr<Grab> before;
    auto kept = [] {
      TViewerPaintCache *cache = pane->getViewer()->getPaintCache();
      return cache ? cache->getCount() : 0;
    };
    shell.onInit = [](StepShell &s) {
      pane = static_cast<MainViewer *>(TFrame::create(&s, "P_LevelView", TFrame::TitleText));
      pane->setPlacement(TRect(10, 10, 409, 309));
      level = std::make_unique<Level>(L"A");
      drawing = std::make_unique<Drawing>();
      const int fill = drawing->style(TPixelRGBM32(200, 40, 0));
      drawing->fillPolygon(square(TPointD(20, 10), 60), fill, fill, 3);
      level->add(1, drawing->image.getPointer());
      TApplication::instance()->getXsheet()->setCell(0, 0, level->cell(1));
      TApplication::instance()->setCurrentRow(0);
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(pane->getViewer())) && pane->getViewer()->getLx() > 300; },
        [] {
          pane->activate();
          pane->getViewer()->invalidate();
          return true;
        },
        [kept] { return kept() > 0; },
        settled(),
        [kept] {
          record("keptShown", kept() > 0);
          before = std::make_unique<Grab>(pane->getViewer());
          pane->deactivate();
          record("keptHidden", kept());
          record("contextHidden", pane->getViewer()->hasContext());
          pane->activate();
          pane->getViewer()->invalidate();
          return true;
        },
        [kept] { return kept() > 0; },
        settled(),
        [] {
          record("differing", differing(*before, Grab(pane->getViewer())));
          record("red", before->countIn(0, 0, before->lx - 1, before->ly - 1, 0xc82800) > 1000);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["keptShown"], "1");
  EXPECT_EQ(run["keptHidden"], "0");
  EXPECT_EQ(run["contextHidden"], "0");
  EXPECT_EQ(run["red"], "1");
  EXPECT_EQ(run["differing"], "0");
}

// A room hidden, the window resized, the room shown again: the viewer,
// whose context was parked while its size changed, shows the picture a
// viewer of its new size shows, not one drawn for its old size.
TEST(LevelViewPane, PaneResizedWhileHiddenShowsThePictureOfItsNewSize) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static MainViewer *pane = nullptr;
    static std::unique_ptr<Level> level;
    static std::unique_ptr<Drawing> drawing;
    static std::unique_ptr<Grab> wide;
    const TRect wideRect(10, 10, 609, 459), narrowRect(10, 10, 409, 309);
    auto kept = [] {
      TViewerPaintCache *cache = pane->getViewer()->getPaintCache();
      return cache ? cache->getCount() : 0;
    };
    shell.onInit = [wideRect](StepShell &s) {
      pane = static_cast<MainViewer *>(TFrame::create(&s, "P_LevelView", TFrame::TitleText));
      pane->setPlacement(wideRect);
      level = std::make_unique<Level>(L"A");
      drawing = std::make_unique<Drawing>();
      // Across the middle, so that a picture clipped or moved shows.
      const int fill = drawing->style(TPixelRGBM32(200, 40, 0));
      drawing->fillPolygon(square(TPointD(0, 0), 160), fill, fill, 3);
      level->add(1, drawing->image.getPointer());
      TApplication::instance()->getXsheet()->setCell(0, 0, level->cell(1));
      TApplication::instance()->setCurrentRow(0);
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(pane->getViewer())) && pane->getViewer()->getLx() > 500; },
        [] {
          pane->activate();
          pane->getViewer()->invalidate();
          return true;
        },
        [kept] { return kept() > 0; },
        settled(),
        [narrowRect] {
          wide = std::make_unique<Grab>(pane->getViewer());
          record("redWide", wide->countIn(0, 0, wide->lx - 1, wide->ly - 1, 0xc82800) > 10000);
          pane->setGeometry(narrowRect);
          return true;
        },
        [] { return pane->getViewer()->getLx() < 450; },
        settled(),
        [wideRect] {
          // The room hidden: the pane let go of its pictures and context.
          pane->hide();
          pane->deactivate();
          record("contextHidden", pane->getViewer()->hasContext());
          pane->setGeometry(wideRect);
          return true;
        },
        [] { return pane->getViewer()->getLx() > 500; },
        settled(),
        [] {
          pane->show();
          pane->activate();
          pane->getViewer()->invalidate();
          return true;
        },
        [kept] { return ws::isVisible(windowOf(pane->getViewer())) && kept() > 0; },
        settled(),
        [] {
          const Grab shown(pane->getViewer());
          record("sameSize", shown.lx == wide->lx && shown.ly == wide->ly);
          record("differing", differing(*wide, shown));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["redWide"], "1");
  EXPECT_EQ(run["contextHidden"], "0");
  EXPECT_EQ(run["sameSize"], "1");
  EXPECT_EQ(run["differing"], "0");
}

// A viewer hidden while playing, its pane still active, stops drawing ahead
// at once and lets go of the picture it had begun; its room switched away
// (the pane deactivated too), it keeps at most its resting pictures; shown
// again, it draws ahead again.
TEST(LevelViewPane, HiddenPaneDrawsNothingAheadWhilePlaying) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static MainViewer *pane = nullptr;
    static std::list<Level> levels;
    static std::list<Drawing> drawings;
    static long slicesAtHide = 0;
    auto viewer = [] { return pane->getViewer(); };
    auto cache = [] { return pane->getViewer()->getPaintCache(); };
    shell.onInit = [](StepShell &s) {
      // Pictures of several stage items, drawn ahead one item a slice.
      pane = makePlayPane(s, levels, drawings, 8, 4);
      pane->getViewer()->setAheadSlices(0, 20);
    };
    shell.steps = {
        [viewer] { return ws::isVisible(windowOf(viewer())) && viewer()->getLx() > 300; },
        [viewer] {
          pane->activate();
          TApplication::instance()->setPlaying(true);
          viewer()->invalidate();
          return true;
        },
        // Hidden while a picture of a next row is under way.
        [viewer, cache] {
          if (!cache() || !cache()->hasOpenPicture()) return false;
          pane->hide();
          slicesAtHide = viewer()->getAheadSlices();
          return true;
        },
        // The picture begun is let go of, at once or once drawn whole.
        [cache] { return !cache()->hasOpenPicture(); },
        [viewer] {
          record("hiddenSlices", viewer()->getAheadSlices() - slicesAtHide);
          // The room switched away, as Layout::switchRoom does.
          pane->deactivate();
          const TViewerPaintCache *kept = viewer()->getPaintCache();
          const std::size_t resting =
              std::size_t(TViewer::RestingPictures) * viewer()->getLx() * viewer()->getLy() * 4;
          record("switchedKept", kept->getCount() <= TViewer::RestingPictures && kept->getBytes() <= resting);
          record("switchedBudget", kept->getBudget() <= resting);
          pane->show();
          pane->activate();
          viewer()->invalidate();
          return true;
        },
        [viewer] { return viewer()->getAheadSlices() > slicesAtHide; },
        [] {
          TApplication::instance()->setPlaying(false);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["hiddenSlices"], "0");
  EXPECT_EQ(run["switchedKept"], "1");
  EXPECT_EQ(run["switchedBudget"], "1");
}

// Playing lets go of the copy of the frame the tools draw their feedback
// over (the frame changes at every row), and a play stopped while a next
// row's picture is under way lets go of that picture.
TEST(LevelViewPane, PlayKeepsNoFrameCopyAndAStopNoPictureBegunAhead) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static MainViewer *pane = nullptr;
    static std::list<Level> levels;
    static std::list<Drawing> drawings;
    static int painted = -1;
    auto viewer = [] { return pane->getViewer(); };
    auto cache = [] { return pane->getViewer()->getPaintCache(); };
    shell.onInit = [](StepShell &s) {
      pane = makePlayPane(s, levels, drawings, 8, 4);
      pane->getViewer()->setAheadSlices(0, 20);
      pane->getViewer()->setPaintListener([](int r, double) { painted = r; });
    };
    shell.steps = {
        [viewer] { return ws::isVisible(windowOf(viewer())) && viewer()->getLx() > 300; },
        [viewer] {
          pane->activate();
          viewer()->invalidate();
          return true;
        },
        [] { return painted == 0; },
        // A tool's feedback over the frame at rest: the frame is copied.
        [viewer] {
          viewer()->beginFrontDraw();
          viewer()->endFrontDraw();
          record("copyAtRest", viewer()->keepsFrameCopy());
          TApplication::instance()->setPlaying(true);
          TApplication::instance()->setCurrentRow(1);
          viewer()->invalidate();
          return true;
        },
        [] { return painted == 1; },
        [viewer] {
          record("copyPlaying", viewer()->keepsFrameCopy());
          return true;
        },
        [cache] {
          if (!cache()->hasOpenPicture()) return false;
          TApplication::instance()->setPlaying(false);
          record("begunAfterStop", cache()->hasOpenPicture());
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["copyAtRest"], "1");
  EXPECT_EQ(run["copyPlaying"], "0");
  EXPECT_EQ(run["begunAfterStop"], "0");
}

// A play stopped on the row shown, with no paint to follow, lets go of the
// play's pictures at once: the viewer keeps at most its resting ones, the
// row shown among them (its next paint draws nothing).
TEST(LevelViewPane, StoppedPlayKeepsRestingPictures) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static MainViewer *pane = nullptr;
    static std::list<Level> levels;
    static std::list<Drawing> drawings;
    static int row = 0, painted = -1;
    static long misses = 0;
    constexpr int Rows = 8;
    auto viewer = [] { return pane->getViewer(); };
    auto cache = [] { return pane->getViewer()->getPaintCache(); };
    shell.onInit = [](StepShell &s) {
      pane = makePlayPane(s, levels, drawings, Rows);
      pane->getViewer()->setPaintListener([](int r, double) { painted = r; });
    };
    shell.steps = {
        [viewer] { return ws::isVisible(windowOf(viewer())) && viewer()->getLx() > 300; },
        [viewer] {
          pane->activate();
          TApplication::instance()->setPlaying(true);
          viewer()->invalidate();
          return true;
        },
        // Every row shown in turn, as playing does.
        [viewer] {
          if (painted != row) return false;
          if (row == Rows - 1) return true;
          TApplication::instance()->setCurrentRow(++row);
          viewer()->invalidate();
          return false;
        },
        [viewer, cache] {
          const std::size_t resting =
              std::size_t(TViewer::RestingPictures) * viewer()->getLx() * viewer()->getLy() * 4;
          record("keptPlaying", cache()->getCount() > TViewer::RestingPictures);
          TApplication::instance()->setPlaying(false);
          record("keptStopped", cache()->getCount() >= 1 && cache()->getCount() <= TViewer::RestingPictures &&
                                    cache()->getBytes() <= resting && !cache()->hasOpenPicture());
          misses = cache()->getMisses();
          painted = -1;
          viewer()->invalidate();
          return true;
        },
        [] { return painted == Rows - 1; },
        [cache] {
          record("drawnAfterStop", cache()->getMisses() - misses);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["keptPlaying"], "1");
  EXPECT_EQ(run["keptStopped"], "1");
  EXPECT_EQ(run["drawnAfterStop"], "0");
}

// The title names an open child sheet, and the image of the sheet shown
// after the child opens, gets drawn in and closes.
TEST(LevelViewPane, TitleFollowsChildSheets) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static MainViewer *pane = nullptr;
    shell.onInit = [](StepShell &s) {
      pane = static_cast<MainViewer *>(TFrame::create(&s, "P_LevelView", TFrame::TitleText));
      pane->setPlacement(TRect(10, 10, 409, 309));
      TSceneModel &scene = TApplication::instance()->getScene();
      TLevelP main = new TLevel();
      main->setFrame(TFrameId(1), TImageP(new TVectorImage()));
      scene.setSpecialLevel(0, 1, scene.getLevelSet()->createLevelNamed(L"main", main));
      TApplication::instance()->setCurrentCell(0, 1);
      TApplication::instance()->updateCurrentImage();
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(pane->getViewer())) && pane->getViewer()->getLx() > 300; },
        [] {
          pane->activate();
          record("root", narrow(pane->getTitle()));
          openChildSheet(1);
          record("opened", narrow(pane->getTitle()));
          // Drawn in, as a tool does.
          TApplication::instance()->getOrCreateCurrentImage();
          TObserverRegistry::instance()->notify(TStageChange());
          record("drawn", narrow(pane->getTitle()));
          TGuiCommand::execute("MI_CloseChild");
          record("closed", narrow(pane->getTitle()));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["timeout.step"], "(none)");
  EXPECT_EQ(run["root"], "Scene: noname  ::  Frame: 1  ::  Level: main.0001");
  EXPECT_EQ(run["opened"], "SubScene: noname  ::  Frame: 1");
  EXPECT_EQ(run["drawn"], "SubScene: noname  ::  Frame: 1  ::  Level: A.0001");
  EXPECT_EQ(run["closed"], "Scene: noname  ::  Frame: 1  ::  Level: main.0001");
}
