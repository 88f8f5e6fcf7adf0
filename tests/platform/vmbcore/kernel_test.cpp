// Exceptions, text conversion, handles and geometry.
#include <gtest/gtest.h>

#include "texception.h"
#include "tgeometry.h"
#include "tsmartpointer.h"

TEST(TextConversion, RoundTripsAnyText) {
  for (std::wstring text : {std::wstring(L""), std::wstring(L"plain"),
                            std::wstring(L"caf\u00e9 \u65e5\u672c \U0001F600"),
                            std::wstring(L"quote\" <tag>&\n\t")}) {
    // U+1F600 lies beyond 16 bits, so where wchar_t is that narrow the text holds it as a
    // surrogate pair, which must come back as the same pair.
    EXPECT_EQ(toWideString(toUtf8String(text)), text);
  }
}

TEST(TextConversion, BadUtf8BecomesReplacementCharacters) {
  struct Case { std::string bytes; std::wstring wide; };
  // A sequence cut short gives one U+FFFD for all its bytes (e2 82), while the overlong c0 80
  // gives one for each byte.
  for (const Case &c : {Case{"\xff", L"\xfffd"}, Case{"a\xc3", L"a\xfffd"},
                        Case{"\xc0\x80", L"\xfffd\xfffd"}, Case{"\xe2\x82", L"\xfffd"}}) {
    EXPECT_EQ(toWideString(c.bytes), c.wide) << c.bytes;
  }
}

// File names keep their bytes through wide text, and show on one line.
TEST(TextConversion, PathsKeepTheirBytesAndShowOnOneLine) {
  // The last name ends in ed b2 80, the encoded form of the lone surrogate U+DC80, which must also
  // return as its own three bytes.
  for (const std::string bytes : {std::string("/tmp/plain.png"), std::string("/tmp/caf\xc3\xa9"),
                                  std::string("/tmp/a\xff\xfe b"), std::string("/tmp/cut\xe2\x82"),
                                  std::string("/tmp/two\nlines\xed\xb2\x80")})
    EXPECT_EQ(toPathBytes(toWidePath(bytes)), bytes) << bytes;
  // A control character and a byte that is not UTF-8 both show as \x with two hex digits; the
  // valid c3 a9 stays a letter.
  EXPECT_EQ(toOneLine(toWidePath("/a\nb\tc\x01\xff\xc3\xa9")), L"/a\\nb\\tc\\x01\\xff\u00e9");
}

TEST(TException, KeepsWideMessageAndGivesUtf8What) {
  TException e(L"caf\u00e9");
  EXPECT_EQ(e.getMessage(), L"caf\u00e9");
  EXPECT_STREQ(e.what(), "caf\xc3\xa9");
}

namespace {
struct Counted : TSmartObject {
  // Shared by every instance, so a test must release all its objects to leave the count at 0 for
  // the next.
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() override { --alive; }
};
struct DerivedCounted : Counted {};
}  // namespace

TEST(TSmartPointerT, DeletesWithLastHandleAndCastsDown) {
  {
    TSmartPointerT<Counted> a(new DerivedCounted);
    TSmartPointerT<Counted> b = a;
    EXPECT_EQ(a->getRefCount(), 2);
    TDerivedSmartPointerT<DerivedCounted, Counted> derived(a);
    EXPECT_TRUE(derived);
    // The object is a plain Counted, so the cast leaves the handle empty, and the temporary, its
    // only owner, deletes it when this statement ends. That is why one object is alive below.
    TDerivedSmartPointerT<DerivedCounted, Counted> none(TSmartPointerT<Counted>(new Counted));
    EXPECT_FALSE(none);
    EXPECT_EQ(Counted::alive, 1);
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(TRect, IntegerRectanglesIncludeBothEnds) {
  TRect r(0, 0, 9, 4);
  EXPECT_EQ(r.getLx(), 10);
  EXPECT_EQ(r.getLy(), 5);
  EXPECT_TRUE(r.contains(TPoint(9, 4)));
  EXPECT_FALSE(r.contains(TPoint(10, 4)));
  EXPECT_TRUE((r * TRect(10, 0, 20, 4)).isEmpty());
  EXPECT_EQ(r * TRect(9, 4, 20, 20), TRect(9, 4, 9, 4));
  EXPECT_EQ(r + TRect(), r);
  // Both ends are included, so x1 = 2 + 4 - 1 = 5 and y1 = 3 + 5 - 1 = 7.
  EXPECT_EQ(TRect(TPoint(2, 3), TDimension(4, 5)), TRect(2, 3, 5, 7));
  EXPECT_EQ(TRect(5, 0, 4, 0).getLx(), 0);
}

TEST(TAffine, ComposesInvertsAndMapsRectangles) {
  // The rightmost factor acts first: (1, 0) scales to (2, 0), turns to (0, 2) and moves to (10,
  // 7).
  TAffine a = TTranslation(10, 5) * TRotation(90) * TScale(2);
  TPointD p = a * TPointD(1, 0);
  EXPECT_NEAR(p.x, 10, 1e-12);
  EXPECT_NEAR(p.y, 7, 1e-12);
  TPointD back = a.inv() * p;
  EXPECT_NEAR(back.x, 1, 1e-12);
  EXPECT_NEAR(back.y, 0, 1e-12);
  EXPECT_TRUE((a * a.inv()).isIdentity(1e-12));
  EXPECT_THROW(TScale(0).inv(), TException);
  TRectD box = TRotation(90) * TRectD(0, 0, 2, 1);
  EXPECT_NEAR(box.x0, -1, 1e-12);
  EXPECT_NEAR(box.x1, 0, 1e-12);
  EXPECT_NEAR(box.y1, 2, 1e-12);
  TPointD c = TRotation(TPointD(1, 1), 180) * TPointD(2, 1);
  EXPECT_NEAR(c.x, 0, 1e-12);
  EXPECT_NEAR(c.y, 1, 1e-12);
}

TEST(TPointD, ScalesFromEitherSide) {
  TPointD p(1, 2);
  EXPECT_EQ(p * 2.0, TPointD(2, 4));
  EXPECT_EQ(2.0 * p, TPointD(2, 4));
  EXPECT_EQ(p / 2.0, TPointD(0.5, 1));
}
