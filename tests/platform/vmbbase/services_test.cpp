// What the toolkit and the scene model rely on of the core and base
// libraries: one row per service, checking the behaviour callers count on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "tcolumnheader.h"
#include "tdata.h"
#include "tdoubleparam.h"
#include "tenv.h"
#include "texception.h"
#include "tfilestatus.h"
#include "tfx.h"
#include "timageexception.h"
#include "timagereader.h"
#include "timagewriter.h"
#include "tistream.h"
#include "tostream.h"
#include "tpersist.h"
#include "traster.h"
#include "trasterimage.h"
#include "trop.h"
#include "tsop.h"
#include "tsoundtrack.h"
#include "tsystem.h"
#include "tthread.h"
#include "tundo.h"
#include "tvembaimage.h"
#include "testpaths.h"

namespace {

// A stored object for the stream rows.
class Note final : public TPersist {
public:
  // Both fields go to the stream unnamed, so only their order tells them apart.
  std::wstring m_text;
  int m_count = 0;
  // Reads in the order saveData writes; change the two together, or the text and the count are
  // taken from each other's place.
  void loadData(TIStream &is) override { is >> m_text >> m_count; }
  void saveData(TOStream &os) override { os << m_text << m_count; }
  // Defined below the class, because the object it returns is a template instance built on Note.
  const TPersistDeclaration *getDeclaration() const override;
};
// Ties the name "servicesNote" to Note. The stream row needs it to turn the stored object back
// into a Note, and at namespace scope it is in place before the test runs.
TPersistDeclarationT<Note> g_noteDeclaration("servicesNote");
const TPersistDeclaration *Note::getDeclaration() const { return &g_noteDeclaration; }

// An undo record that leaves traces: undo logs the negated id, redo the id itself, and the
// destructor counts, so one log shows both order and direction and the counter shows who deleted
// the record.
class Step final : public TUndo {
public:
  Step(std::vector<int> *log, int id, int *deaths) : m_log(log), m_id(id), m_deaths(deaths) {}
  ~Step() override { ++*m_deaths; }
  int getSize() const override { return 1; }
  void undo() const override { m_log->push_back(-m_id); }
  void redo() const override { m_log->push_back(m_id); }

private:
  // Borrowed, like m_deaths: both must outlive the record, since the destructor still writes to
  // the counter.
  std::vector<int> *m_log;
  int m_id;
  int *m_deaths;
};

// True only for a TException. An exception of another type is not caught here and leaves the
// function, so it cannot pass for the expected failure.
template <class F>
bool throwsTException(F f) {
  try {
    f();
  } catch (const TException &) {
    return true;
  }
  return false;
}

// One row of the table: the name labels failures, and check does its own setup and assertions.
struct Service {
  const char *name;
  std::function<void()> check;
};

TEST(LibraryServices, EachServiceDoesWhatItsCallersCountOn) {
  // Shared by the rows that touch the disk, so each of them must use file names of its own.
  const TFilePath dir(kovtest::makeTempDir("services"));
  const Service services[] = {
      {"TFilePath",
       [&] {
         // The last component splits in three: "walk" is the name, "0007" the frame and "png" the
         // type. The padding zeros do not matter to the frame, which compares equal to 7.
         TFilePath p = TFilePath("/scenes") + "walk.0007.png";
         EXPECT_EQ(p.getName(), "walk");
         EXPECT_EQ(p.getType(), "png");
         EXPECT_EQ(p.getFrame(), TFrameId(7));
         EXPECT_EQ(p.withFrame(12).getFrame(), TFrameId(12));
         EXPECT_EQ(p.withType("tif").getType(), "tif");
         EXPECT_EQ(p.getParentDir(), TFilePath("/scenes"));
         EXPECT_EQ(p.withoutParentDir(), TFilePath("walk.0007.png"));
         EXPECT_EQ(TFilePath(L"/d\u00e9j\u00e0").getWideString(), L"/d\u00e9j\u00e0");
       }},
      {"TSystem",
       [&] {
         TFilePath folder = dir + "made";
         TSystem::mkDir(folder);
         TSystem::touchFile(folder + "a.txt");
         // The destination comes first, here and in renameFile. After the copy the folder holds a
         // and b, and after the rename a and c, hence two entries.
         TSystem::copyFile(folder + "b.txt", folder + "a.txt");
         TSystem::renameFile(folder + "c.txt", folder + "b.txt");
         EXPECT_EQ(TSystem::readDirectory(folder).size(), 2u);
         TSystem::deleteFile(folder + "c.txt");
         EXPECT_FALSE(TFileStatus(folder + "c.txt").doesExist());
         EXPECT_FALSE(TSystem::getDisks().empty());
         // The second argument is the source, so it is the missing file that makes this throw.
         EXPECT_TRUE(throwsTException([&] { TSystem::copyFile(folder + "x", folder + "missing"); }))
             << "failures arrive as TException";
         EXPECT_TRUE(throwsTException([&] { TSystem::deleteFile(folder + "missing"); }));
         TSystem::rmDirTree(folder);
         EXPECT_FALSE(TFileStatus(folder).doesExist());
       }},
      {"TOStream/TIStream/TPersist",
       [&] {
         TFilePath file = dir + "stream.txt";
         {
           // The inner scope destroys the writer before the same file is opened for reading.
           TOStream os(file);
           os.openChild("values");
           Note note;
           note.m_text = L"caf\u00e9";
           note.m_count = 3;
           // The note goes in by pointer, which stores it as an object to be remade rather than as
           // two loose values.
           os << 7 << 2.5 << std::string("eight") << std::wstring(L"nine") << &note;
           os.closeChild();
           // The folder name is derived from the file: "stream.txt" loses its type and gains
           // "_files".
           EXPECT_EQ(os.getRepositoryPath(), dir + "stream_files") << "the scene's data folder";
         }
         TIStream is(file);
         ASSERT_TRUE(bool(is));
         std::string tag;
         // Steps into the "values" element opened by the writer. The reads below depend on it, so
         // a failure ends the row here.
         ASSERT_TRUE(is.matchTag(tag));
         EXPECT_EQ(tag, "values");
         int i = 0;
         double d = 0;
         std::string s;
         std::wstring w;
         // The stream makes the object and hands it over as the base type; the row owns it from
         // then on and deletes it at the end.
         TPersist *object = nullptr;
         is >> i >> d >> s >> w >> object;
         EXPECT_EQ(i, 7) << "values come back in write order";
         EXPECT_EQ(d, 2.5);
         EXPECT_EQ(s, "eight");
         EXPECT_EQ(w, L"nine");
         auto *note = dynamic_cast<Note *>(object);
         ASSERT_NE(note, nullptr) << "remade from its tag";
         EXPECT_EQ(note->m_text, L"caf\u00e9");
         EXPECT_EQ(note->m_count, 3);
         delete object;
         EXPECT_FALSE(bool(TIStream(dir + "missing.txt"))) << "false when not opened";
       }},
      {"TUndoManager",
       [&] {
         std::vector<int> log;
         int deaths = 0;
         // The manager is shared by the whole process, so records left by other tests are dropped
         // first.
         TUndoManager *manager = TUndoManager::manager();
         manager->reset();
         manager->beginBlock();
         manager->add(new Step(&log, 1, &deaths));
         manager->add(new Step(&log, 2, &deaths));
         manager->endBlock();
         // The block is undone backwards, giving -2 then -1, and redone forwards, giving 1 then 2.
         // One call covers both records.
         EXPECT_TRUE(manager->undo());
         EXPECT_EQ(log, (std::vector<int>{-2, -1})) << "a block undoes as one step";
         EXPECT_TRUE(manager->redo());
         EXPECT_EQ(log, (std::vector<int>{-2, -1, 1, 2}));
         // Dropping the records here also keeps them from outliving log and deaths, the locals
         // they point to.
         manager->reset();
         EXPECT_EQ(deaths, 2) << "the manager owns its records";
         EXPECT_FALSE(manager->undo());
       }},
      {"TThread",
       [&] {
         struct Count final : TThread::Runnable {
           std::atomic<int> *runs;
           explicit Count(std::atomic<int> *r) : runs(r) {}
           void run() override { ++*runs; }
         };
         std::atomic<int> runs{0};
         {
           // The count is read right after this scope, so the row relies on the executor's
           // destructor to return only once all three tasks have run.
           TThread::Executor executor(1, true);
           for (int k = 0; k < 3; ++k) executor.addTask(TThread::RunnableP(new Count(&runs)));
         }
         EXPECT_EQ(runs.load(), 3);
         TThread::Mutex mutex;
         // Tries the mutex from a second thread, because the lock has to keep out other threads,
         // not its holder. The join makes the result ready before it is returned.
         auto otherThreadGets = [&] {
           bool got = false;
           std::thread([&] {
             got = mutex.tryLock();
             // Released by the thread that took it, so the probe leaves the mutex as it found it.
             if (got) mutex.unlock();
           }).join();
           return got;
         };
         {
           TThread::ScopedLock lock(mutex);
           EXPECT_FALSE(otherThreadGets()) << "held for the lock's lifetime";
         }
         EXPECT_TRUE(otherThreadGets());
       }},
      {"TImageWriter/TImageReader/TRop",
       [&] {
         TRaster32P raster(8, 4);
         // Squares of 2 by 2 on 8 by 4 pixels make four columns and two rows. With even counts
         // both ways, a picture read back mirrored or upside down would show the other colour at
         // the two corners compared below.
         TRop::checkBoard(raster, TPixelRGBM32(255, 0, 0), TPixelRGBM32(0, 0, 255), TDimension(2, 2),
                          TPointD());
         TFilePath file = dir + "board.png";
         TImageWriter::save(file, TRasterP(raster));
         TImageP image = TImageReader::load(file);
         // Each conversion to a narrower type is asserted before use, so an unexpected image kind
         // or pixel type ends the row instead of dereferencing null.
         TRasterImageP read = image;
         ASSERT_TRUE(read);
         TRaster32P back = read->getRaster();
         ASSERT_TRUE(back);
         EXPECT_EQ(back->getLx(), 8);
         EXPECT_EQ(back->pixels(0)[0], raster->pixels(0)[0]);
         EXPECT_EQ(back->pixels(3)[7], raster->pixels(3)[7]);
         EXPECT_TRUE(throwsTException([&] { TImageReader::load(dir + "missing.png"); }));
       }},
      {"TSoundTrack/TSop",
       [&] {
         TSoundTrackFormat format(11025, 16, 1);
         TSoundTrackP a = TSoundTrack::create(format, 100), b = TSoundTrack::create(format, 100);
         for (int k = 0; k < 100; ++k) a->setSample(k, 0, 1000), b->setSample(k, 0, 3000);
         // Each sample is weighted and summed: 1000 * 0.5 + 3000 * 0.5 = 2000.
         TSoundTrackP mix = TSop::mix(a, b, 0.5, 0.5);
         EXPECT_EQ(mix->getSample(10, 0), 2000);
         // 25 silent samples go in at 50, so they fill 50 to 74. Sample 60 lies inside the gap and
         // the length grows from 100 to 125.
         TSoundTrackP longer = TSop::insertBlank(a, 50, 25);
         EXPECT_EQ(longer->getSampleCount(), 125);
         EXPECT_EQ(longer->getSample(60, 0), 0);
         TSoundTrackP removed;
         // The cut part comes back through the last argument. The sum shows that no sample is
         // lost, whether or not 19 itself belongs to the cut.
         TSoundTrackP shorter = TSop::remove(a, 10, 19, removed);
         EXPECT_EQ(shorter->getSampleCount() + removed->getSampleCount(), 100);
         TSoundTrackP stereo = TSop::convert(a, TSoundTrackFormat(22050, 16, 2));
         EXPECT_EQ(stereo->getChannelCount(), 2);
       }},
      {"TData/TSmartPointerT",
       [&] {
         // C3 A9 is the UTF-8 form of the one character U+00E9, so the narrow text must be
         // decoded, not widened byte by byte.
         TDataP text(new TTextData(std::string("caf\xC3\xA9")));
         EXPECT_EQ(dynamic_cast<TTextData *>(text.getPointer())->getText(), L"caf\u00e9");
         // Copying the smart pointer shares the object: the count goes from one holder to two.
         TDataP copy = text;
         EXPECT_EQ(text->getRefCount(), 2);
         TFilePathListData files({TFilePath("/a"), TFilePath("/b")});
         EXPECT_EQ(files.getFilePathCount(), 2);
         // An index past the end gives an empty path rather than an error.
         EXPECT_EQ(files.getFilePath(5), TFilePath());
         TImageException error(TFilePath("/a.png"), "Loading error.");
         EXPECT_EQ(error.getPath(), TFilePath("/a.png"));
       }},
      {"TEnv",
       [&] {
         // This name and the one below must stay unused elsewhere, or a stored value would replace
         // the default.
         TEnv::StringVar never("ServicesTestNeverStored", "fallback");
         EXPECT_EQ(never.getValue(), "fallback") << "a never-stored variable gives its default";
         TEnv::RectVar rect("ServicesTestNeverStoredRect", TRect(1, 2, 3, 4));
         EXPECT_EQ(rect.getValue(), TRect(1, 2, 3, 4));
         const char *saved = std::getenv("KOVSTUDIO_ROOT");
         // Copied before the first setenv, which may invalidate the text that getenv returned.
         // Afterwards the pointer serves only to tell unset from set.
         std::string savedRoot = saved ? saved : "";
         setenv("KOVSTUDIO_ROOT", (dir + "no such root").getString().c_str(), 1);
         EXPECT_TRUE(throwsTException([] { TEnv::getRootDir(); })) << "no root: TException";
         setenv("KOVSTUDIO_ROOT", dir.getString().c_str(), 1);
         // The failed call just before must leave nothing behind: the variable is read again and
         // the new folder accepted.
         EXPECT_EQ(TEnv::getRootDir(), dir);
         // Puts the environment back for the tests that follow in this process, keeping an unset
         // variable distinct from an empty one.
         if (saved)
           setenv("KOVSTUDIO_ROOT", savedRoot.c_str(), 1);
         else
           unsetenv("KOVSTUDIO_ROOT");
       }},
      {"TDoubleParam",
       [&] {
         TDoubleParam param(4);
         EXPECT_TRUE(param.isDefault());
         EXPECT_EQ(param.getValue(3), 4);
         param.setKeyframe(TDoubleKeyframe(0, 0));
         param.setKeyframe(TDoubleKeyframe(10, 100));
         EXPECT_EQ(param.getKeyframeCount(), 2);
         EXPECT_EQ(param.getValue(0), 0);
         EXPECT_EQ(param.getValue(10), 100);
         // Only the strict bounds are checked, which is enough to rule out a value that jumps from
         // key to key.
         double middle = param.getValue(5);
         EXPECT_GT(middle, 0);
         EXPECT_LT(middle, 100) << "interpolated between keyframes";
         // The argument is a frame, not an index: there are only two keyframes, and the one at
         // frame 10 goes.
         param.deleteKeyframe(10);
         EXPECT_EQ(param.getKeyframeCount(), 1);
       }},
      {"TFx",
       [&] {
         std::vector<TFxInfo> fxs;
         TFx::listFxs(fxs);
         // Needed before front(), which has no meaning on an empty list. Whichever effect is
         // listed first will do for the row.
         ASSERT_FALSE(fxs.empty());
         TFxP fx(TFx::create(fxs.front().m_id));
         ASSERT_TRUE(fx);
         EXPECT_EQ(fx->getFxId(), fxs.front().m_id);
         for (int k = 0; k < fx->getParamCount(); ++k) EXPECT_TRUE(fx->getParam(k));
         EXPECT_EQ(TFx::create("noSuchEffect"), nullptr) << "an unknown id gives null";
       }},
      {"TColumnHeader",
       [&] {
         TColumnHeader a, b, c;
         a.setWidth(10), b.setWidth(20), c.setWidth(30);
         TColumnHeader::link(&a, &b);
         TColumnHeader::link(&b, &c);
         // Called on the head once widths and links are set. The position of c is the sum of the
         // widths before it, 10 + 20 = 30; its own width does not count.
         a.update();
         EXPECT_EQ(c.getIndex(), 2);
         EXPECT_EQ(c.getPosition(), 30);
       }},
      {"TVembaImage",
       [&] {
         TVembaImage image(16, 8);
         EXPECT_EQ(image.getType(), TImage::COLORMAPPED);
         ASSERT_TRUE(image.getRaster());
         EXPECT_EQ(image.getRaster()->getLx(), 16);
       }},
  };
  // A failed ASSERT returns only from the row's own lambda, so the remaining rows still run; the
  // trace adds the row's name to its failures.
  for (const Service &service : services) {
    SCOPED_TRACE(service.name);
    service.check();
  }
}

}  // namespace
