// The tool options pane's controls built from option groups, driven through
// the toolkit controls' own operations (no windows).
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tcheckbox.h"
#include "tobserverregistry.h"
#include "tooloptionspanel.h"
#include "toptionmenu.h"
#include "tproperty.h"
#include "ttool.h"
#include "ttoolmanager.h"
#include "tvaluefield.h"

namespace {

std::vector<std::string> names(const TWidget &w) {
  std::vector<std::string> out;
  for (int i = 0; i < w.getSonCount(); ++i) out.push_back(w.getSon(i)->getName());
  return out;
}

// Current between tests, so that no destroyed tool stays current.
class IdleTool final : public TTool {
public:
  IdleTool() : TTool("T_TestIdle") { bind(-1); }
  int getTargetType() const override { return 0; }
};

// Made current for one test; answers its group and records the reports.
class StandInTool final : public TTool {
public:
  // The group stays the test's own: it must outlive the tool, and it may be null. The tool is
  // bound before it is made current, as setCurrentTool goes by the name.
  explicit StandInTool(TPropertyGroup *group, const std::string &name = "T_StandIn")
      : TTool(name), m_group(group) {
    bind(-1);
    TToolManager::instance()->setCurrentTool(name);
  }
  // Leaves no pointer to this object behind: the static idle tool, alive until the program ends,
  // is made current first, and then the entry under this name is replaced by null.
  ~StandInTool() override {
    static IdleTool idle;
    TToolManager::instance()->setCurrentTool(idle.getName());
    TToolManager::instance()->addTool(getName(), -1, nullptr);
  }
  int getTargetType() const override { return 0; }
  TPropertyGroup *getProperties(int) override {
    ++propertyCalls;
    return m_group;
  }
  bool onPropertyChanged(std::string name) override {
    reports.push_back(name);
    // Answering true asks the control to refresh its fields from the properties; without a handler
    // the report is only recorded.
    return onReport ? onReport(name) : false;
  }
  std::function<bool(const std::string &)> onReport;
  std::vector<std::string> reports;
  int propertyCalls = 0;

private:
  TPropertyGroup *m_group;
};

struct RangeSpec {
  std::string name;
  double lower, upper;
};

struct BuilderCase {
  const char *what;
  std::vector<RangeSpec> ranges;
  std::vector<std::string> controls;
  double pairLower = 0, pairUpper = 0;
};

void PrintTo(const BuilderCase &c, std::ostream *out) { *out << '"' << c.what << '"'; }

class Builder : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(Builder, MakesOneControlPerShownPropertyOrPair) {
  const BuilderCase &c = GetParam();
  TPropertyGroup group;
  for (const RangeSpec &r : c.ranges) group.add(new TDoubleProperty(r.name, r.lower, r.upper, r.lower));
  // These two are in every case's group and in none of the expected lists: the builder must make
  // no control for them.
  group.add(new TIntProperty("W_Int", 0, 5, 1));
  group.add(new TStringProperty("W_Text", L"x"));
  PropertiesControl control(nullptr, &group);
  EXPECT_EQ(names(control), c.controls) << c.what;
  for (int i = 0; i < control.getSonCount(); ++i) {
    auto *pair = dynamic_cast<TValuePairField *>(control.getSon(i));
    if (!pair) continue;
    double lo, hi;
    pair->getValueRange(lo, hi);
    EXPECT_EQ(lo, c.pairLower) << c.what;
    EXPECT_EQ(hi, c.pairUpper) << c.what;
  }
}

// A pair takes the place of its second half: P, T_min, Q, T_max gives P, Q, T. A half without its
// partner is dropped, as A_min and B_max are, but "_min", with nothing before the suffix, counts
// as a plain name.
INSTANTIATE_TEST_SUITE_P(
    Pairs, Builder,
    ::testing::Values(
        BuilderCase{"min then max",
                    {{"W_ToolOptions_BrushThickness_min", 0, 30}, {"W_ToolOptions_BrushThickness_max", 0, 30}},
                    {"W_ToolOptions_BrushThickness"}, 0, 30},
        BuilderCase{"max then min",
                    {{"W_ToolOptions_BrushThickness_max", 0, 30}, {"W_ToolOptions_BrushThickness_min", 0, 30}},
                    {"W_ToolOptions_BrushThickness"}, 0, 30},
        BuilderCase{"orphan halves", {{"A_min", 0, 1}, {"B_max", 0, 1}, {"W_Plain", 0, 1}}, {"W_Plain"}},
        BuilderCase{"_min alone is a plain field", {{"_min", 0, 1}}, {"_min"}},
        BuilderCase{"the pair's range runs from the max's lower to the min's upper",
                    {{"T_min", 0, 10}, {"T_max", 5, 30}}, {"T"}, 5, 10},
        BuilderCase{"pair between plain fields", {{"P", 0, 1}, {"T_min", 0, 3}, {"Q", 0, 1}, {"T_max", 0, 3}},
                    {"P", "Q", "T"}, 0, 3}),
    [](const ::testing::TestParamInfo<BuilderCase> &info) {
      // The case's words run together, each capitalised: "min then max" is MinThenMax.
      std::string name;
      bool start = true;
      for (const char *p = info.param.what; *p; ++p) {
        // An apostrophe is dropped without starting a word, so "the pair's" becomes ThePairs,
        // while a space or an underscore starts one: "_min alone" becomes MinAlone. Googletest
        // rejects names that repeat or hold other characters than letters, digits and underscores.
        if (*p == '\'') continue;
        // The cast is needed because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(*p))) {
          start = true;
          continue;
        }
        name += start ? char(std::toupper(static_cast<unsigned char>(*p))) : *p;
        start = false;
      }
      return name;
    });

TEST(PropertiesControl, ControlsWriteEveryEditIntoTheirPropertiesAndCopyThemBackOnUpdate) {
  TDoubleProperty minimum("W_ToolOptions_BrushThickness_min", 0, 30, 1);
  TDoubleProperty maximum("W_ToolOptions_BrushThickness_max", 0, 30, 3);
  TDoubleProperty accuracy("W_ToolOptions_Accuracy", 0, 100, 20);
  TBoolProperty pressure("W_ToolOptions_Pressure", true);
  TPropertyGroup group;
  group.bind(minimum);
  group.bind(maximum);
  group.bind(accuracy);
  group.bind(pressure);
  // Made before the control, so that a report sent while building would land in its list and be
  // noticed below.
  StandInTool tool(&group);
  PropertiesControl control(nullptr, &group);
  ASSERT_EQ(names(control),
            (std::vector<std::string>{"W_ToolOptions_BrushThickness", "W_ToolOptions_Accuracy",
                                      "W_ToolOptions_Pressure"}));
  auto *pair = dynamic_cast<TValuePairField *>(control.getSon(0));
  auto *field = dynamic_cast<TValueField *>(control.getSon(1));
  auto *box = dynamic_cast<TCheckBox *>(control.getSon(2));
  ASSERT_TRUE(pair && field && box);
  EXPECT_EQ(pair->getValue0(), 1);
  EXPECT_EQ(pair->getValue1(), 3);
  EXPECT_EQ(field->getValue(), 20);
  EXPECT_TRUE(box->isSelected());
  EXPECT_TRUE(tool.reports.empty()) << "building reports nothing";

  // One call writes both halves but sends a single report, under the minimum's name.
  pair->setValues(2, 7);
  field->setValue(55.5);
  EXPECT_EQ(minimum.getValue(), 2);
  EXPECT_EQ(maximum.getValue(), 7);
  EXPECT_EQ(accuracy.getValue(), 55.5);
  EXPECT_EQ(tool.reports, (std::vector<std::string>{"W_ToolOptions_BrushThickness_min",
                                                    "W_ToolOptions_Accuracy"}));

  // Written past the controls, which show the old values until update() copies the new ones in.
  minimum.setValue(4);
  pressure.setValue(false);
  control.update();
  EXPECT_EQ(pair->getValue0(), 4);
  EXPECT_FALSE(box->isSelected());
  EXPECT_EQ(tool.reports.size(), 2u) << "update reports nothing";
}

TEST(PropertiesControl, ARefusedValueStaysAtTheControlAndLeavesThePropertyAlone) {
  TDoubleProperty size("W_ToolOptions_Size", 0, 30, 5);
  TPropertyGroup group;
  group.bind(size);
  StandInTool tool(&group);
  PropertiesControl control(nullptr, &group);
  // Narrowed after the control was built, so 20 passes the field and is refused by the property,
  // which keeps 5. As nothing was written, nothing is reported.
  size.setRange(0, 10);  // the field still offers 0..30
  auto *field = dynamic_cast<TValueField *>(control.getSon(0));
  ASSERT_TRUE(field);
  EXPECT_NO_THROW(field->setValue(20));
  EXPECT_EQ(size.getValue(), 5);
  EXPECT_TRUE(tool.reports.empty());
}

// The preset is bound first, so the menu is son 0 and the thickness pair son 1. The group comes
// after the properties, to be destroyed before them.
struct PresetFixture {
  TEnumProperty preset{"preset"};
  TDoubleProperty minimum{"W_ToolOptions_BrushThickness_min", 0, 30, 1};
  TDoubleProperty maximum{"W_ToolOptions_BrushThickness_max", 0, 30, 3};
  TPropertyGroup group;
  PresetFixture() {
    for (const wchar_t *item : {L"fine", L"broad", L"<custom>"}) preset.addValue(item);
    group.bind(preset);
    group.bind(minimum);
    group.bind(maximum);
  }
};

TEST(PropertiesControl, EditingAnotherOptionSwitchesThePresetMenuToCustom) {
  PresetFixture f;
  StandInTool tool(&f.group);
  // The tool fills the thickness from a chosen preset and asks for a refresh.
  tool.onReport = [&](const std::string &name) {
    if (name != "preset") return false;
    if (f.preset.getValue() == L"broad") {
      f.minimum.setValue(10);
      f.maximum.setValue(20);
    }
    return true;
  };
  PropertiesControl control(nullptr, &f.group);
  TOptionMenuW *menu = control.getPresetMenu();
  ASSERT_TRUE(menu);
  auto *pair = dynamic_cast<TValuePairField *>(control.getSon(1));
  ASSERT_TRUE(pair);

  // One call runs the whole path: the menu writes its property, the change is reported to the
  // tool, the tool writes 10 and 20, and its true makes the control copy them into the pair.
  menu->setText(L"broad");
  EXPECT_EQ(menu->getText(), L"broad");
  EXPECT_EQ(pair->getValue0(), 10);
  EXPECT_EQ(pair->getValue1(), 20);
  EXPECT_EQ(tool.reports, (std::vector<std::string>{"preset"}));

  // Only the maximum differs from the preset's 10 and 20, yet the report still carries the
  // minimum's name. The control itself moves the menu and its property to "<custom>".
  pair->setValues(10, 25);
  EXPECT_EQ(menu->getText(), L"<custom>");
  EXPECT_EQ(f.preset.getValue(), L"<custom>");
  EXPECT_EQ(f.maximum.getValue(), 25);
  EXPECT_EQ(tool.reports, (std::vector<std::string>{"preset", "W_ToolOptions_BrushThickness_min"}))
      << "the menu's own report during the switch is not passed on";
}

TEST(PropertiesControl, AMenuWithoutCustomStaysAsItWas) {
  PresetFixture f;
  // Takes the place of the fixture's menu but lacks "<custom>", so an edit of the thickness has no
  // entry to switch to.
  TEnumProperty plain("preset");
  plain.addValue(L"fine");
  plain.addValue(L"broad");
  TPropertyGroup group;
  group.bind(plain);
  group.bind(f.minimum);
  group.bind(f.maximum);
  StandInTool tool(&group);
  PropertiesControl control(nullptr, &group);
  control.getPresetMenu()->setText(L"broad");
  dynamic_cast<TValuePairField *>(control.getSon(1))->setValues(2, 3);
  EXPECT_EQ(plain.getValue(), L"broad");
}

TEST(PropertiesControl, LayoutUsesTheWidthTableAndCentresEachControl) {
  TEnumProperty font("W_ToolOptions_FontName"), face("W_ToolOptions_TypeFace"), size("W_ToolOptions_Size");
  TBoolProperty vertical("W_ToolOptions_Vertical", false);
  for (TEnumProperty *p : {&font, &face, &size}) p->addValue(L"a");
  TPropertyGroup group;
  for (TProperty *p : std::vector<TProperty *>{&font, &face, &size, &vertical}) group.bind(*p);
  PropertiesControl control(nullptr, &group);
  control.setGeometry(TRect(0, 0, 599, 29));
  // Called by hand, as there is no window to send it.
  control.configureNotify(TDimension(600, 30));
  struct Row {
    int x0, x1, y0, y1;
  };
  std::vector<Row> rows;
  for (int i = 0; i < control.getSonCount(); ++i) {
    const TRect &g = control.getSon(i)->getGeometry();
    rows.push_back({g.x0, g.x1, g.y0, g.y1});
  }
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].x0, 0);
  EXPECT_EQ(rows[0].x1, 199);
  EXPECT_EQ(rows[1].x0, 202);
  EXPECT_EQ(rows[1].x1, 281);
  EXPECT_EQ(rows[2].x0, 284);
  EXPECT_EQ(rows[2].x1, 333);
  EXPECT_EQ(rows[3].x0, 336);  // its own width
  for (int i = 0; i < 3; ++i) {
    // These menus are 13 high, rows 8 to 20 included: (30 - 13) / 2 = 8.5, cut to 8.
    EXPECT_EQ(rows[i].y0, 8);
    EXPECT_EQ(rows[i].y1, 20);
  }
  // A row lower than a control squeezes it to h - 2, never below 0.
  control.configureNotify(TDimension(600, 6));
  // With 6 rows the height becomes 6 - 2 = 4 and the top (6 - 4) / 2 = 1. Only configureNotify was
  // called again, so the layout goes by the size passed in.
  EXPECT_EQ(control.getSon(0)->getGeometry().y0, 1);
  EXPECT_EQ(control.getSon(0)->getGeometry().getLy(), 4);
}

TEST(ToolOptionsPanel, RoomVisitsAttachOnceAndSwitchingBackShowsTheSameControls) {
  TDoubleProperty a("W_A", 0, 1, 0), b("W_B", 0, 1, 0);
  TPropertyGroup groupA, groupB;
  groupA.bind(a);
  groupB.bind(b);
  auto panel = std::make_unique<ToolOptionsPanel>(nullptr, "P_ToolOptionsPanel", 0);
  panel->setGeometry(TRect(0, 0, 399, 59));
  // B is made first so that A, made last, is the current tool when the panel is activated.
  StandInTool toolB(&groupB, "T_StandInB");
  StandInTool toolA(&groupA, "T_StandInA");
  for (int i = 0; i < 3; ++i) panel->activate();
  // Counted from here, so that the activations stay out: one notification must ask the tool once,
  // or the panel is attached more than once.
  int before = toolA.propertyCalls;
  TObserverRegistry::instance()->notify(TToolChange());
  EXPECT_EQ(toolA.propertyCalls - before, 1);
  TWidget *shownA = panel->getShownContent();
  ASSERT_TRUE(shownA);
  EXPECT_EQ(shownA->getGeometry(), TRect(29, 1, 394, 58));

  TToolManager::instance()->setCurrentTool("T_StandInB");
  EXPECT_NE(panel->getShownContent(), shownA);
  EXPECT_TRUE(shownA->isHidden());
  // Changed while A's controls are hidden: coming back must copy it into the field without
  // building the controls again, which the count of 2, one for each tool, confirms.
  a.setValue(1);
  TToolManager::instance()->setCurrentTool("T_StandInA");
  EXPECT_EQ(panel->getShownContent(), shownA);
  EXPECT_EQ(dynamic_cast<TValueField *>(shownA->getSon(0))->getValue(), 1);
  EXPECT_EQ(panel->getBuiltControlCount(), 2);

  panel.reset();  // leaves the registry: later changes reach nothing
  // A panel still attached would be called here after its destruction.
  TToolManager::instance()->setCurrentTool("T_StandInB");
}

TEST(ToolOptionsPanel, NoToolOrNoOptionsShowsNoContent) {
  ToolOptionsPanel panel(nullptr, "P_ToolOptionsPanel", 0);
  // Answers null for its options; the panel must take that without building or showing a control.
  StandInTool tool(nullptr);
  panel.activate();
  EXPECT_EQ(panel.getShownContent(), nullptr);
  EXPECT_EQ(panel.getBuiltControlCount(), 0);
}

TEST(ToolOptionsPanel, IsThePaneOfItsId) {
  // The pane is found through its id alone. It has no parent, so the unique_ptr deletes it.
  std::unique_ptr<TFrame> pane(TFrame::create(nullptr, "P_ToolOptionsPanel", 0));
  EXPECT_NE(dynamic_cast<ToolOptionsPanel *>(pane.get()), nullptr);
}

}  // namespace
