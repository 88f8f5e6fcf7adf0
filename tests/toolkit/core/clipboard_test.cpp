// The program's clipboard: one shared payload at a time.
#include "tclipboard.h"

#include <gtest/gtest.h>

namespace {

// Checks by reference counts and a death counter how long the clipboard keeps its payload. The
// payload adds one to the test's counter when destroyed, so the test sees the moment the last
// reference goes, whether that was the clipboard's or a reader's.
class Counted final : public TData {
public:
  explicit Counted(int *deaths) : m_deaths(deaths) {}
  ~Counted() override { ++*m_deaths; }
  TData *clone() const override { return new Counted(m_deaths); }

private:
  int *m_deaths;
};

TEST(Clipboard, HoldsOneSharedPayloadAndReleasesTheOneItReplaces) {
  TClipboard *clipboard = TClipboard::instance();
  EXPECT_EQ(clipboard, TClipboard::instance());
  EXPECT_FALSE(clipboard->getData()) << "empty before anything was copied";

  int deaths = 0;
  TData *first = new Counted(&deaths);
  clipboard->setData(TDataP(first));
  EXPECT_EQ(clipboard->getData().getPointer(), first) << "shared, not copied";
  // Compared before and after rather than with a fixed number; a reference lost or gained by
  // setting the held payload again would show here.
  int count = first->getRefCount();
  clipboard->setData(clipboard->getData());
  EXPECT_EQ(first->getRefCount(), count) << "setting the held payload again is harmless";
  EXPECT_EQ(deaths, 0);

  TDataP kept = clipboard->getData();
  clipboard->setData(TDataP(new TTextData(L"text")));
  EXPECT_EQ(deaths, 0) << "still referenced by a paste";
  // Drops the last reference, since the clipboard already holds the text payload.
  kept = TDataP();
  EXPECT_EQ(deaths, 1);

  clipboard->setData(TDataP(new Counted(&deaths)));
  clipboard->setData(TDataP());
  EXPECT_EQ(deaths, 2) << "an unreferenced payload goes at once";
  EXPECT_FALSE(clipboard->getData());
}

}  // namespace
