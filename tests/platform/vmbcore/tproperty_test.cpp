// Tool and writer options.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "tproperty.h"

// Checks ranged and enumerated properties, then the group that holds, visits and copies them. Each
// test builds its own objects, so nothing passes from one test to the next. Setters are given a
// good value before a bad one, because the check after a refusal relies on the last accepted value
// still standing. The group tests walk the properties with visitors, then change a clone and carry
// its values back by name.
TEST(TRangeProperty, AcceptsValuesInsideTheClosedRangeOnly) {
  TDoubleProperty thickness("W_ToolOptions_ShapeThickness", 0.0, 30.0, 1.0);
  // 12.5 has to stay last, since the loop below expects it to survive the refusals.
  for (double ok : {0.0, 30.0, 12.5}) {
    thickness.setValue(ok);
    EXPECT_EQ(thickness.getValue(), ok);
  }
  // NaN compares false with both bounds, so a test for "below the minimum or above the maximum"
  // would let it through; it must be refused too.
  for (double bad : {-0.001, 30.5, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(thickness.setValue(bad), TProperty::RangeError) << bad;
    EXPECT_EQ(thickness.getValue(), 12.5);
  }
  EXPECT_EQ(thickness.getRange(), TDoubleProperty::Range(0.0, 30.0));

  TIntProperty quality("Quality", 0, 100, 90);
  EXPECT_THROW(quality.setValue(101), TProperty::RangeError);
  EXPECT_EQ(quality.getValue(), 90);
  // The constructor checks as well: 5 to 1 is an inverted range, and 9 is a start value outside 1
  // to 5.
  EXPECT_THROW(TIntProperty("x", 5, 1, 3), TProperty::RangeError);
  EXPECT_THROW(TIntProperty("x", 1, 5, 9), TProperty::RangeError);
}

TEST(TRangeProperty, RangeErrorIsATException) {
  TDoubleProperty p("Size", 1, 2, 1);
  try {
    p.setValue(3);
    // Reached when setValue returns normally; without it a missing exception would pass unnoticed.
    FAIL();
  } catch (const TException &e) {
    EXPECT_NE(e.getMessage().find(L"Size"), std::wstring::npos);
  }
}

TEST(TEnumProperty, FirstItemBecomesTheValueAndOthersAreRefused) {
  TEnumProperty shape("W_ToolOptions_ShapeType");
  EXPECT_EQ(shape.getValue(), L"");
  EXPECT_EQ(shape.getIndex(), -1);
  shape.addValue(L"Rectangle");
  shape.addValue(L"Circle");
  // The repeated item must add no second entry, so the size stays 2 and Circle keeps index 1.
  shape.addValue(L"Circle");
  EXPECT_EQ(shape.getRange().size(), 2u);
  EXPECT_EQ(shape.getValue(), L"Rectangle");
  shape.setValue(L"Circle");
  EXPECT_EQ(shape.getIndex(), 1);
  EXPECT_THROW(shape.setValue(L"Star"), TProperty::RangeError);
  EXPECT_THROW(shape.setIndex(2), TProperty::RangeError);
  EXPECT_EQ(shape.getValue(), L"Circle");
  shape.deleteAllValues();
  EXPECT_EQ(shape.getValue(), L"");
  EXPECT_THROW(shape.setIndex(0), TProperty::RangeError);
}

namespace {
// Adds a kind letter and the name per visit, so one string comparison checks both the overload
// chosen and the order.
struct Recorder : TProperty::Visitor {
  std::string seen;
  void visit(TDoubleProperty *p) override { seen += "d:" + p->getName() + " "; }
  void visit(TIntProperty *p) override { seen += "i:" + p->getName() + " "; }
  void visit(TBoolProperty *p) override { seen += "b:" + p->getName() + " "; }
  void visit(TStringProperty *p) override { seen += "s:" + p->getName() + " "; }
  void visit(TEnumProperty *p) override { seen += "e:" + p->getName() + " "; }
};
// Overrides a single overload; the other kinds fall to the base class and must leave the count
// alone.
struct OnlyBools : TProperty::Visitor {
  int count = 0;
  void visit(TBoolProperty *) override { ++count; }
};
}  // namespace

TEST(TPropertyGroup, VisitsInBindOrder) {
  TDoubleProperty thickness("thick", 0, 30, 1);
  TEnumProperty shape("shape");
  TPropertyGroup group;
  // The bound properties are locals declared before the group, so they are destroyed after it and
  // stay valid for its whole life.
  group.bind(thickness);
  group.bind(shape);
  group.add(new TBoolProperty("vertical", false));
  group.add(new TIntProperty("quality", 0, 100, 5));
  group.add(new TStringProperty("text", L"hi"));
  Recorder recorder;
  group.accept(recorder);
  EXPECT_EQ(recorder.seen, "d:thick e:shape b:vertical i:quality s:text ");
  OnlyBools bools;
  group.accept(bools);
  EXPECT_EQ(bools.count, 1);
  EXPECT_EQ(group.getPropertyCount(), 5);
  EXPECT_EQ(group.getProperty("shape"), &shape);
  EXPECT_EQ(group.getProperty("none"), nullptr);
  // Five properties take the indices 0 to 4, so 5 is the first one past the end.
  EXPECT_EQ(group.getProperty(5), nullptr);
}

TEST(TPropertyGroup, CopiesValuesByNameAndKind) {
  TPropertyGroup writer;
  writer.add(new TIntProperty("Quality", 0, 100, 90));
  writer.add(new TBoolProperty("Alpha", false));
  // The pointer is kept to read the value later, which works because setProperties changes this
  // object in place.
  auto *compression = new TEnumProperty("Compression");
  compression->addValue(L"None");
  compression->addValue(L"LZW");
  writer.add(compression);

  std::unique_ptr<TPropertyGroup> chosen(writer.clone());
  static_cast<TIntProperty *>(chosen->getProperty("Quality"))->setValue(40);
  static_cast<TBoolProperty *>(chosen->getProperty("Alpha"))->setValue(true);
  static_cast<TEnumProperty *>(chosen->getProperty("Compression"))->setValue(L"LZW");
  // The writer has no property of this name, so its count must still be 3 after the copy.
  chosen->add(new TBoolProperty("Unknown", true));
  EXPECT_EQ(static_cast<TIntProperty *>(writer.getProperty("Quality"))->getValue(), 90);

  writer.setProperties(chosen.get());
  EXPECT_EQ(static_cast<TIntProperty *>(writer.getProperty("Quality"))->getValue(), 40);
  EXPECT_TRUE(static_cast<TBoolProperty *>(writer.getProperty("Alpha"))->getValue());
  EXPECT_EQ(compression->getValue(), L"LZW");
  EXPECT_EQ(writer.getPropertyCount(), 3);

  // A property of another kind or range is left alone.
  TPropertyGroup other;
  // The names match but the kinds are crossed, so Quality must keep its 40.
  other.add(new TBoolProperty("Quality", true));
  other.add(new TIntProperty("Alpha", 0, 1, 1));
  writer.setProperties(&other);
  writer.setProperties(nullptr);
  EXPECT_EQ(static_cast<TIntProperty *>(writer.getProperty("Quality"))->getValue(), 40);
}
