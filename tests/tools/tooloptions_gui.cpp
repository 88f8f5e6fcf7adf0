// The tool options pane and the writer options popup in a running toolkit:
// clicks as a user makes them, pixels as the widgets draw them.
#include <gtest/gtest.h>

#include "../toolkit/core/toolkitrun.h"
#include "formatoptions.h"
#include "qkconsts.h"
#include "tooloptionspanel.h"
#include "toptionmenu.h"
#include "tproperty.h"
#include "ttool.h"
#include "ttoolmanager.h"
#include "tvaluefield.h"
#include "tooltest.h"
#include "tstroke.h"

#include <filesystem>

namespace {

using namespace toolkitrun;

// Packs a colour as 0xRRGGBB and leaves its alpha out, the form pixel() answers in: red 1, green 2
// and blue 3 give 0x010203.
uint32_t rgb(const TGuiColor &c) {
  TPixelRGBM32 p = c.getColor();
  return (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b;
}

// A stand-in with the text tool's option names, a brush thickness pair and
// a preset menu.
class StandInTool final : public TTool {
public:
  // The order of the bind calls below is the order of the controls in the pane. Six properties
  // give five controls, since the _min and _max halves share one, so the pair is son 4.
  StandInTool() : TTool("T_StandIn"), m_min("W_ToolOptions_BrushThickness_min", 0, 30, 1),
                  m_max("W_ToolOptions_BrushThickness_max", 0, 30, 3) {
    for (const char *name : {"W_ToolOptions_FontName", "W_ToolOptions_TypeFace", "W_ToolOptions_Size"}) {
      m_enums.push_back(std::make_unique<TEnumProperty>(name));
      m_enums.back()->addValue(L"a");
      m_enums.back()->addValue(L"b");
      m_group.bind(*m_enums.back());
    }
    m_preset.addValue(L"fine");
    // An edit of another option moves the preset menu to this entry by its text; without the entry
    // the menu would stay as it was.
    m_preset.addValue(L"<custom>");
    m_group.bind(m_preset);
    m_group.bind(m_min);
    m_group.bind(m_max);
    bind(-1);
  }
  int getTargetType() const override { return 0; }
  TPropertyGroup *getProperties(int) override {
    // Counts how often the options are asked for; the test takes the difference around a tool
    // change as the number of rebuilds.
    ++calls;
    return &m_group;
  }
  // The group refers to these objects where they are, so each is allocated on its own: growing the
  // vector moves the pointers and not the properties.
  std::vector<std::unique_ptr<TEnumProperty>> m_enums;
  TEnumProperty m_preset{"preset"};
  TDoubleProperty m_min, m_max;
  // Declared after the properties bound to it, so that it is destroyed before them.
  TPropertyGroup m_group;
  int calls = 0;
};

// The rectangle's corners are inclusive, so the pane is 890 by 60 pixels. Sample points in the
// tests count from the pane's own corner, not the shell's.
ToolOptionsPanel *makePane(TWidget *parent) {
  auto *pane = new ToolOptionsPanel(parent, "P_ToolOptionsPanel", 0);
  pane->setPlacement(TRect(10, 100, 899, 159));
  return pane;
}

// The child only drives the toolkit and records text; the expectations run in the parent on what
// came back, so a true reads "1" and a value of 30 reads "30".
TEST(ToolOptionsPane, ShowsTheCurrentToolsControlsAndSwitchesThePresetOnAnEdit) {
  ChildRun run = runChild([] {
    static StepShell shell;
    static StandInTool tool;
    // The steps capture this local by reference. That holds because they run inside QeskWinMain,
    // which is called before the lambda returns.
    ToolOptionsPanel *pane = nullptr;
    shell.onInit = [&](StepShell &s) {
      pane = makePane(&s);
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          for (int i = 0; i < 3; ++i) pane->activate();  // three room visits
          // Taken after the three activations, so only the tool change counts. Had each activation
          // attached the pane once more, one change would ask the tool three times instead of
          // once.
          int before = tool.calls;
          TToolManager::instance()->setCurrentTool("T_StandIn");
          record("rebuilds", tool.calls - before);
          return true;
        },
        settled(),
        [&] {
          auto *content = pane->getShownContent();
          std::string widths;
          for (int i = 0; i < content->getSonCount(); ++i) {
            const TRect &g = content->getSon(i)->getGeometry();
            // Each control adds "name=width@left,", for example "W_ToolOptions_TypeFace=80@202,".
            widths += content->getSon(i)->getName() + "=" + std::to_string(g.getLx()) + "@" +
                      std::to_string(g.x0) + ",";
          }
          record("widths", widths);
          record("line", pixel(pane, 24, 30) == rgb(QkConsts::Gray150));
          record("iconbox", pixel(pane, 10, 30) == rgb(QkConsts::VembaBgColor));
          auto *pair = dynamic_cast<TValuePairField *>(content->getSon(4));
          record("pair.range", pair ? "ok" : "none");
          const TRect &groove = pair->getGroove();
          // The right end of the groove stands for the top of the range, so the click takes the
          // maximum from 3 to 30.
          click(pair, groove.x1, (groove.y0 + groove.y1) / 2);
          return true;
        },
        wait(200),
        [&] {
          record("max", tool.m_max.getValue());
          // The property and the menu's text are recorded apart, since the switch must reach both
          // the tool's value and the widget.
          record("preset", std::string(tool.m_preset.getValue() == L"<custom>" ? "custom" : "other"));
          record("menu", std::string(pane->getShownContent() &&
                                             static_cast<PropertiesControl *>(pane->getShownContent())
                                                     ->getPresetMenu()
                                                     ->getText() == L"<custom>"
                                         ? "custom"
                                         : "other"));
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["rebuilds"], "1");
  // Each control starts 2 pixels after the one before it: 0 + 200 + 2 = 202, 202 + 80 + 2 = 284,
  // 284 + 50 + 2 = 336. The pair's width and left edge are copied from the run itself, so only its
  // name and its place in the row are checked.
  EXPECT_EQ(run["widths"],
            "W_ToolOptions_FontName=200@0,W_ToolOptions_TypeFace=80@202,W_ToolOptions_Size=50@284,"
            "preset=100@336,W_ToolOptions_BrushThickness=" +
                run["widths"].substr(run["widths"].rfind('=') + 1));
  EXPECT_EQ(run["line"], "1");
  EXPECT_EQ(run["iconbox"], "1");
  EXPECT_EQ(run["max"], "30");
  EXPECT_EQ(run["preset"], "custom");
  EXPECT_EQ(run["menu"], "custom");
}

TEST(ToolOptionsPane, ShowsThePensIconAndThicknessPair) {
  ChildRun run = runChild([] {
    static StepShell shell;
    ToolOptionsPanel *pane = nullptr;
    shell.onInit = [&](StepShell &s) {
      TToolManager::initToolPalette();
      pane = makePane(&s);
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          pane->activate();
          TToolManager::instance()->setCurrentTool("T_Pen");
          return true;
        },
        settled(),
        [&] {
          const TRaster32P &icon = pane->getIcon();
          record("icon", icon ? std::to_string(icon->getLx()) : std::string("none"));
          if (icon) {
            // The raster's first pixel belongs at (3, 1) of the pane, so the last one of an icon
            // 20 pixels wide belongs at x = 3 + 20 - 1 = 22 and y = its height. Two opposite
            // corners tie down the offset along both axes.
            TPixelRGBM32 p = icon->pixels(0)[0];
            TPixelRGBM32 q = icon->pixels(icon->getLy() - 1)[icon->getLx() - 1];
            record("corner", pixel(pane, 3, 1) == ((uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b));
            record("far", pixel(pane, 3 + icon->getLx() - 1, icon->getLy()) ==
                              ((uint32_t(q.r) << 16) | (uint32_t(q.g) << 8) | q.b));
          }
          TWidget *content = pane->getShownContent();
          std::string pairs;
          for (int i = 0; content && i < content->getSonCount(); ++i)
            if (auto *pair = dynamic_cast<TValuePairField *>(content->getSon(i))) {
              double lo, hi;
              pair->getValueRange(lo, hi);
              pairs += pair->getName() + " " + std::to_string(int(lo)) + ".." + std::to_string(int(hi)) + ";";
            }
          record("pairs", pairs);
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["icon"], "20");
  EXPECT_EQ(run["corner"], "1");
  EXPECT_EQ(run["far"], "1");
  EXPECT_EQ(run["pairs"], "W_ToolOptions_BrushThickness 0..30;");
}

TEST(ToolOptionsPane, APenPresetChosenInItsMenuFillsTheFieldsAndWidensTheNextStroke) {
  ChildRun run = runChild([] {
    static StepShell shell;
    // Static, so that the steps below can use it without capturing anything.
    static ToolOptionsPanel *pane = nullptr;
    static TOptionMenuW *menu = nullptr;
    std::string root = getenv("KOVSTUDIO_ROOT");
    std::filesystem::create_directories(root + "/env");
    // Done before the shell starts, so the file is in the child's root when the tools are made.
    // copy_file without options throws if the target exists, so the root must not hold a brush.txt
    // yet.
    std::filesystem::copy_file(kovtest::sourceRootDir() + "/env/brush.txt", root + "/env/brush.txt");
    shell.onInit = [](StepShell &s) {
      TToolManager::initToolPalette();
      tooltest::makeScene(1);
      pane = makePane(&s);
    };
    shell.steps = {
        [] { return ws::isVisible(windowOf(&shell)); },
        [] {
          pane->activate();
          TToolManager::instance()->setCurrentTool("T_Pen");
          return true;
        },
        wait(150),
        [] {
          menu = static_cast<PropertiesControl *>(pane->getShownContent())->getPresetMenu();
          click(menu, 20, menu->getLy() / 2);
          return true;
        },
        wait(300),
        [] {
          // The open popup has the current entry over the box; "Marker" is
          // that many entries further down.
          auto *preset = dynamic_cast<TEnumProperty *>(
              TToolManager::instance()->getCurrentTool()->getProperties(0)->getProperty("preset"));
          int current = preset->getIndex(), target = -1;
          for (int i = 0; i < int(preset->getRange().size()); ++i)
            if (preset->getRange()[i] == L"Marker") target = i;
          record("target", target >= 0);
          TPoint a = menu->getAbsolutePosition();
          // Entries are taken as 20 pixels high, and the 6 lands inside the one aimed at: an entry
          // 3 further down is reached 66 pixels below the box's top. Only the pointer moves here;
          // the click waits for a later step, so that the popup has time to see the motion.
          XTestFakeMotionEvent(display(), -1, a.x + 30, a.y + 20 * (target - current) + 6, CurrentTime);
          flushX();
          return true;
        },
        wait(150),
        [] {
          press(1, true);
          press(1, false);
          return true;
        },
        wait(300),
        [] {
          record("menu", std::string(menu->getText() == L"Marker" ? "Marker" : "other"));
          auto *content = pane->getShownContent();
          for (int i = 0; i < content->getSonCount(); ++i)
            if (auto *pair = dynamic_cast<TValuePairField *>(content->getSon(i)))
              record("fields", std::to_string(pair->getValue0()) + " " + std::to_string(pair->getValue1()));
          // Drawn at full pressure, so the widest control point is expected to reach the preset's
          // maximum of 8. Unless the drawing holds exactly one stroke, no thickness is recorded
          // and the expectation fails.
          tooltest::drag({TPointD(0, 0), TPointD(20, 0), TPointD(40, 0)});
          TVectorImageP image = tooltest::currentVectorImage();
          if (image && image->getStrokeCount() == 1) {
            double widest = 0;
            for (int i = 0; i < image->getStroke(0)->getControlPointCount(); ++i)
              widest = std::max(widest, image->getStroke(0)->getControlPoint(i).thick);
            record("thickness", widest);
          }
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["target"], "1");
  EXPECT_EQ(run["menu"], "Marker");
  EXPECT_EQ(run["fields"], "6.000000 8.000000");
  EXPECT_EQ(run["thickness"], "8");
}

TEST(FormatOptionsPopup, PaintsItsOwnFrameAroundTheOptionsArea) {
  ChildRun run = runChild([] {
    static StepShell shell;
    FormatOptionsPopup *popup = nullptr;
    shell.onInit = [&](StepShell &s) {
      popup = new FormatOptionsPopup(&s, "FramesMovieOptionsPopup");
      popup->setPlacement(TRect(0, 0, 299, 219));
    };
    shell.steps = {
        [&] { return ws::isVisible(windowOf(&shell)); },
        [&] {
          // The qualified call runs the base class's version, whatever FormatOptionsPopup
          // overrides.
          popup->TPopup::popup(TPoint(100, 100));  // shown without the modal loop
          popup->getFormatMenu()->setText("tga");
          return true;
        },
        settled(),
        [&] {
          TRect client = popup->getClientRect();
          int midY = (client.y0 + client.y1) / 2;
          record("outer", hex(pixel(popup, 0, midY)) == hex(rgb(QkConsts::Gray150)));
          record("bevel", hex(pixel(popup, 1, midY)) == hex(rgb(QkConsts::Gray210)));
          record("band", hex(pixel(popup, popup->getLx() - 1, popup->getLy() - 1)) == "000000");
          record("bottom", hex(pixel(popup, 150, 0)) == "000000");
          record("client", hex(pixel(popup, 250, 30)) == hex(rgb(QkConsts::VembaBgColor)));
          record("separator", hex(pixel(popup, 150, 49)) == hex(rgb(QkConsts::Gray150)));
          // The format picked above decides which panel is shown; the one for "tga" is expected to
          // have two children.
          record("rows", popup->getShownPanel()->getSonCount());
          return true;
        },
    };
    return TWidgetImp::QeskWinMain(nullptr, nullptr, nullptr, 1);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run["outer"], "1");
  EXPECT_EQ(run["bevel"], "1");
  EXPECT_EQ(run["band"], "1");
  EXPECT_EQ(run["bottom"], "1");
  EXPECT_EQ(run["client"], "1");
  EXPECT_EQ(run["separator"], "1");
  EXPECT_EQ(run["rows"], "2");
}

}  // namespace
