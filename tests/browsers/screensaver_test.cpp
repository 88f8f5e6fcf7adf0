// Screen-saver files checked by outside readers (wrestool of icoutils and
// python3-pefile), their failures, the installer call and the documents
// folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "../app/apptest.h"
#include "screensaver.h"
#include "tenv.h"
#include "texception.h"
#include "tresourceupdater.h"
#include "tsystem.h"
#include "tthread.h"

namespace {

namespace fs = std::filesystem;

// The command goes through the shell and only its standard output comes back; the exit status is
// dropped. Callers that need the status add "&& echo same", which turns success into text. If the
// pipe can't be opened the result is empty.
std::string run(const std::string &command) {
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  // Appending by count keeps zero bytes in the output; a C string append would stop at the first.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Single quotes keep spaces and semicolons from the shell, but the path itself must hold no single
// quote, since that would end the quoting.
std::string shellQuoted(const std::string &path) { return "'" + path + "'"; }

std::string readFile(const std::string &path) { return apptest::readText(TFilePath(path)); }

// The stream is a temporary, so the file is flushed and closed before this returns and an outside
// program can read it at once.
void writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// The same seed gives the same bytes in each run, so a failure can be repeated. The size must be
// at least 3, for the signature written over the first bytes.
std::vector<uint8_t> randomMovie(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto &b : bytes) b = uint8_t(random());
  // "FWS" is the signature of an uncompressed Flash movie; the rest stays random, so this is no
  // playable file.
  bytes[0] = 'F', bytes[1] = 'W', bytes[2] = 'S';
  return bytes;
}

// Every resource as pefile reads it, "type/name/language size sha1" a line,
// then "checksum ok" when the header checksum matches.
std::string pefileListing(const std::string &file) {
  // The resource tree has three levels: type, name, language. An entry has either a name or a
  // number, and ident prints whichever it has. OffsetToData is an address in the loaded image, not
  // a file offset, which is what get_data expects.
  std::string script = R"(
import hashlib, sys, pefile
pe = pefile.PE(sys.argv[1])
def ident(e): return str(e.name) if e.name is not None else str(e.id)
for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
  for n in t.directory.entries:
    for l in n.directory.entries:
      d = pe.get_data(l.data.struct.OffsetToData, l.data.struct.Size)
      print(ident(t), ident(n), l.id, len(d), hashlib.sha1(d).hexdigest())
print('checksum ok' if pe.verify_checksum() else 'checksum bad')
)";
  std::string py = kovtest::makeTempDir("pefile") + "/list.py";
  apptest::writeText(TFilePath(py), script);
  // Error output is joined in, so that a Python traceback shows up in the failure message in place
  // of an unexplained empty listing.
  return run("/usr/bin/python3 " + py + " " + shellQuoted(file) + " 2>&1");
}

std::string templatePath() { return (TSystem::getBinDir() + "screensaver.dat").getString(); }

class ScreenSaverFile : public ::testing::Test {
protected:
  void SetUp() override {
    apptest::makeRoot(false);
    folder = kovtest::makeTempDir("screensaver");
    // 70001 is over 64 KiB and no multiple of 4, so a size cut to 16 bits or rounded up to an
    // alignment would show in the checks.
    movie = randomMovie(70001, 7);
    writeFile(folder + "/movie.swf", movie);
  }
  std::string folder;
  std::vector<uint8_t> movie;
};

TEST_F(ScreenSaverFile, OutsideReadersFindTheMovieAndTheTemplateResources) {
  ASSERT_TRUE(fs::exists(templatePath()));
  std::string scr = folder + "/my saver.scr";
  makeScreenSaver(TFilePath(scr), TFilePath(folder + "/movie.swf"));

  std::string listing = run("wrestool -l " + shellQuoted(scr));
  EXPECT_NE(listing.find("--type='FLASHFILE' --name=101 --language=0 "), std::string::npos) << listing;
  // cmp prints nothing when its inputs are equal, so the output is exactly "same" only if the
  // extracted bytes match the movie in content and length.
  EXPECT_EQ(run("wrestool -x --raw --type=FLASHFILE --name=101 " + shellQuoted(scr) + " | cmp - " +
                shellQuoted(folder + "/movie.swf") + " && echo same"),
            "same\n");
  // The template's icon, icon group and version stay as they were.
  std::string before = pefileListing(templatePath()), after = pefileListing(scr);
  EXPECT_NE(after.find("checksum ok"), std::string::npos) << after;
  std::istringstream lines(before);
  int kept = 0;
  // Each line carries the size and SHA-1 of a resource, so finding it again in the new listing
  // shows that the bytes, the identifiers and the language are unchanged.
  for (std::string line; std::getline(lines, line);) {
    if (line == "checksum ok") continue;
    EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
    ++kept;
  }
  // Without this count the loop would also pass on an empty listing, having compared nothing.
  EXPECT_EQ(kept, 3) << before;
  EXPECT_NE(after.find("FLASHFILE 101 0 70001 "), std::string::npos) << after;

  // A screen saver made from a screen saver has its movie replaced, not added.
  std::vector<uint8_t> other = randomMovie(33, 8);
  writeFile(folder + "/other.swf", other);
  std::string again = folder + "/again.scr";
  // The third argument names the file to start from, here the saver just made, which already holds
  // a movie 101. The new movie is far shorter, 33 bytes against 70001, so leftovers of the old one
  // would make the comparison below fail.
  makeScreenSaver(TFilePath(again), TFilePath(folder + "/other.swf"), TFilePath(scr));
  listing = run("wrestool -l " + shellQuoted(again));
  // The first and last match coincide when there is one FLASHFILE, but also when there is none;
  // the extraction that follows rules out the second case.
  EXPECT_EQ(listing.find("FLASHFILE"), listing.rfind("FLASHFILE")) << listing;
  EXPECT_EQ(run("wrestool -x --raw --type=FLASHFILE --name=101 " + shellQuoted(again) + " | cmp - " +
                shellQuoted(folder + "/other.swf") + " && echo same"),
            "same\n");
  EXPECT_NE(pefileListing(again).find("checksum ok"), std::string::npos);
}

TEST_F(ScreenSaverFile, ResourcesInAnEarlierSectionMoveToANewLastOne) {
  // The template's code section named as the resource section (its first
  // bytes read as an empty directory): the rebuilt one must follow the
  // others, leaving the code where it was.
  std::vector<uint8_t> program = TResourceUpdater::makeProgram();
  // The optional header starts at 0x58, its data directories 96 bytes on, and the resource entry
  // is the third of 8 bytes each, hence 16. The two bytes are the low half of a little-endian
  // address: 00 10 reads as 0x1000.
  program[0x58 + 96 + 16] = 0x00, program[0x58 + 96 + 17] = 0x10;  // resource address 0x1000
  // A resource directory header is 16 bytes with its entry counts in the last four, so zeros make
  // an empty directory. The three code bytes put back next lie in the first four and leave the
  // counts at zero.
  std::fill(program.begin() + 0x200, program.begin() + 0x210, 0);
  program[0x200] = 0x31, program[0x201] = 0xc0, program[0x202] = 0xc3;
  writeFile(folder + "/odd.dat", program);
  std::string scr = folder + "/odd.scr";
  makeScreenSaver(TFilePath(scr), TFilePath(folder + "/movie.swf"), TFilePath(folder + "/odd.dat"));
  EXPECT_EQ(run("wrestool -x --raw --type=FLASHFILE --name=101 " + shellQuoted(scr) + " | cmp - " +
                shellQuoted(folder + "/movie.swf") + " && echo same"),
            "same\n");
  // Prints the section names in table order, the checksum verdict and the three bytes at the entry
  // point. The expected second .rsrc is the added section, and 31c0c3 is the code written above,
  // still found where the program starts.
  std::string sections = run(
      "/usr/bin/python3 -c \"import pefile,sys; p=pefile.PE(sys.argv[1]); "
      "print([s.Name.rstrip(b'\\0').decode() for s in p.sections], p.verify_checksum(), "
      "p.get_data(p.OPTIONAL_HEADER.AddressOfEntryPoint, 3).hex())\" " + shellQuoted(scr));
  EXPECT_EQ(sections, "['.text', '.rsrc', '.rsrc'] True 31c0c3\n");
}

TEST_F(ScreenSaverFile, ResourcesWhoseBytesOverlapTheCodeMoveToANewLastOne) {
  // The resource section is last by address and by end in the file, but its
  // bytes start inside the code's: rebuilding it where it lies would cut the
  // code short.
  std::vector<uint8_t> program = TResourceUpdater::makeProgram();
  // 0x700 is where the resource bytes will end: they are set below to start at 0x300 and run for
  // 0x400.
  program.resize(0x700, 0);
  // Multiplying by 7 gives 256 different values before the pattern repeats, so code shifted by
  // less than 256 bytes would not compare equal.
  for (size_t i = 0x200; i < 0x400; ++i) program[i] = uint8_t(i * 7);
  std::fill(program.begin() + 0x300, program.begin() + 0x310, 0);  // an empty directory
  // Section headers follow the optional header of 0xe0 bytes and take 40 bytes each, so the second
  // one is at 0x58 + 0xe0 + 40 = 0x160. Within it the raw size is at 16 and the file offset at 20,
  // both little-endian. The code then fills 0x200 to 0x400 and the resources 0x300 to 0x700,
  // sharing 0x100 bytes.
  size_t resourceHeader = 0x58 + 0xe0 + 40;
  program[resourceHeader + 17] = 0x04;                                  // raw size 0x400
  program[resourceHeader + 20] = 0x00, program[resourceHeader + 21] = 0x03;  // at 0x300
  writeFile(folder + "/overlap.dat", program);
  std::string scr = folder + "/overlap.scr";
  makeScreenSaver(TFilePath(scr), TFilePath(folder + "/movie.swf"), TFilePath(folder + "/overlap.dat"));
  EXPECT_EQ(run("wrestool -x --raw --type=FLASHFILE --name=101 " + shellQuoted(scr) + " | cmp - " +
                shellQuoted(folder + "/movie.swf") + " && echo same"),
            "same\n");
  std::string made = readFile(scr);
  ASSERT_GE(made.size(), 0x400u);
  // The compared range includes the shared part from 0x300, so the old empty directory must not be
  // rewritten in place either.
  EXPECT_EQ(made.substr(0x200, 0x200), std::string(program.begin() + 0x200, program.begin() + 0x400));
}

TEST_F(ScreenSaverFile, SectionsThatOnlyTouchTakeAMovie) {
  // The code's memory (a whole page) ends where the resources begin, as in
  // many real programs: touching is no overlap. Listed in address order and
  // the other way round, so that each side of the comparison meets it.
  std::vector<uint8_t> program = TResourceUpdater::makeProgram();
  const size_t text = 0x58 + 0xe0, rsrc = text + 40;
  program[text + 8] = 0x00, program[text + 9] = 0x10;  // virtual size 0x1000: 0x1000 to 0x2000
  std::vector<uint8_t> reversed = program;
  // Only the two 40-byte headers trade places; the sections' bytes and addresses stay the same, so
  // both files describe the same program.
  std::swap_ranges(reversed.begin() + text, reversed.begin() + rsrc, reversed.begin() + rsrc);
  for (const auto &[name, bytes] : {std::pair{"touching", program}, std::pair{"touching-reversed", reversed}}) {
    SCOPED_TRACE(name);
    writeFile(folder + "/" + name + ".dat", bytes);
    std::string scr = folder + "/" + name + ".scr";
    makeScreenSaver(TFilePath(scr), TFilePath(folder + "/movie.swf"), TFilePath(folder + "/" + name + ".dat"));
    // pefile: wrestool takes the sections in address order only.
    std::string listing = pefileListing(scr);
    // sha1sum prints 40 hex digits before the file name. They are joined to the size to form the
    // end of the expected line, which checks the movie's content without extracting it.
    EXPECT_NE(listing.find("FLASHFILE 101 0 70001 " + run("sha1sum " + shellQuoted(folder + "/movie.swf")).substr(0, 40)),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("checksum ok"), std::string::npos) << listing;
    std::string made = readFile(scr);
    ASSERT_GE(made.size(), 0x400u);
    EXPECT_EQ(made.substr(0x200, 3), "\x31\xc0\xc3") << "the code moved";
  }
}

TEST_F(ScreenSaverFile, FailuresLeaveTheTargetAsItWas) {
  std::string corpus = kovtest::fuzzCorpusDir() + "/peresource/";
  // message is how the error must begin and named the file name it must end with. A missing input
  // is named itself; in the other cases the error names the target, hence the default.
  struct Case {
    std::string movie, templateFile, message, named = "saver.scr";
  } cases[] = {
      {"missing.swf", templatePath(), "Can't stat file ", "missing.swf"},
      {"movie.swf", folder + "/missing.dat", "Screensaver template not found: ", "missing.dat"},
      {"movie.swf", corpus + "truncated.dat", "can't add resource to "},
      {"movie.swf", corpus + "section-past-end.dat", "can't add resource to "},
      {"movie.swf", corpus + "looping-directory.dat", "can't add resource to "},
      {"movie.swf", corpus + "absurd-count.dat", "can't add resource to "},
      {"movie.swf", corpus + "bad-alignment.dat", "can't add resource to "},
      // The code section's memory runs over the resource section's.
      {"movie.swf", corpus + "overlapping-sections.dat", "can't add resource to "},
      {"movie.swf", corpus + "overlapping-sections-2.dat", "can't add resource to "},
      {"movie.swf", corpus + "overlapping-sections-3.dat", "can't add resource to "},
      {"movie.swf", corpus + "resources-over-headers.dat", "Couldn't write "},
      {"movie.swf", folder + "/movie.swf", "can't add resource to "},  // not a program
  };
  std::string scr = folder + "/saver.scr";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.templateFile + " " + c.movie);
    // The target is written afresh for each case, so damage done by one can't be taken for the
    // fault of the next.
    apptest::writeText(TFilePath(scr), "old");
    try {
      makeScreenSaver(TFilePath(scr), TFilePath(folder + "/" + c.movie), TFilePath(c.templateFile));
      ADD_FAILURE() << "no failure";
    } catch (const TException &e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(toString(e.getMessage()).rfind(c.message, 0), 0u) << toString(e.getMessage());
      EXPECT_TRUE(toString(e.getMessage()).ends_with("/" + c.named)) << toString(e.getMessage());
    }
    EXPECT_EQ(readFile(scr), "old");
  }
  // Nothing but the inputs and the untouched target remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST(ScreenSaverInstaller, GetsThePathAsOneArgumentAndFailuresAreShown) {
  apptest::makeRoot(false);
  std::string bin = kovtest::makeTempDir("installer");
  std::string log = bin + "/argv.log";
  for (auto [name, status] : {std::pair{"xdg-open", 0}, {"failing-installer", 3}}) {
    std::string script = bin + "/" + name;
    apptest::writeText(TFilePath(script), "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\" >> " + log +
                                              "; done\nexit " + std::to_string(status) + "\n");
    fs::permissions(script, fs::perms::owner_all);
  }
  std::string path = getenv("PATH");
  // The folder goes in front of the old search path, so this xdg-open is found before a real one,
  // while the shell tools remain reachable.
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  TEnv::StringVar installer("ScreenSaverInstaller", "xdg-open");
  TFilePath scr(bin + "/my saver; rm -rf x.scr");

  // The installer's verdict comes later, on the GUI thread.
  auto deliverUntil = [](const std::function<bool()> &test) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Messages are delivered before each test of the condition, with 10 ms between rounds and 30
    // seconds at most. On success the condition runs once more for the return value, so it must
    // stay true when repeated.
    while (TThread::deliverQueuedMessages(), !test() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return test();
  };
  installer = std::string("xdg-open");
  installScreenSaver(scr);
  EXPECT_TRUE(deliverUntil([&] { return readFile(log) == "[" + scr.getString() + "]\n"; })) << readFile(log);

  // The scripts append to the log, so the first call's line has to go before the second call is
  // checked.
  fs::remove(log);
  // The setting may carry arguments: --install must arrive as a separate argument, ahead of the
  // path.
  installer = std::string("failing-installer --install");
  installScreenSaver(scr);
  std::vector<std::string> messages;
  EXPECT_TRUE(deliverUntil([&] {
    // Taken messages are gathered in a vector outside the lambda, so the repeated test still sees
    // them after the queue has been emptied.
    for (std::string &m : apptest::takeMessages()) messages.push_back(m);
    return !messages.empty();
  }));
  EXPECT_EQ(readFile(log), "[--install]\n[" + scr.getString() + "]\n");
  EXPECT_EQ(messages, std::vector<std::string>{"E_CantInstall_%1\t" + scr.getString()});

  installer = std::string("no-such-installer-here");
  installScreenSaver(scr);
  // No delivery loop here: a program that can't be found has to be reported before
  // installScreenSaver returns.
  EXPECT_EQ(apptest::takeMessageKeys(), std::vector<std::string>{"E_CantInstall_%1"});
  installer = std::string("xdg-open");
  setenv("PATH", path.c_str(), 1);
}

TEST(DocumentsFolder, FollowsUserDirsThenTheHomeDocumentsFolder) {
  std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  std::string oldConfig = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  struct Case {
    const char *userDirs;  // null: no file
    bool homeDocuments;
    const char *expected;  // under the home folder; null: the empty path
  } cases[] = {
      {nullptr, false, nullptr},
      {nullptr, true, "/Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", false, "/Papers"},
      {"# XDG_DOCUMENTS_DIR=\"$HOME/Nope\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", true, "/Papers"},
      {"  XDG_DOCUMENTS_DIR = \"$HOME/My \\\"Papers\\\"\"\n", false, "/My \"Papers\""},
      {"XDG_DOCUMENTS_DIR=\"HOME/ABS/Papers\"\n", true, "/ABS/Papers"},  // made absolute below
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", true, "/Documents"},          // the home folder: none
      {"XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n", false, nullptr},
      {"XDG_DOCUMENTS_DIR=\"relative/Papers\"\n", true, "/Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\n", false, nullptr},  // unclosed quote
      {"XDG_DOCUMENTSX_DIR=\"$HOME/Papers\"\n", false, nullptr},
  };
  for (const Case &c : cases) {
    // Each case gets a new home, so folders made for one, such as Documents, can't satisfy
    // another.
    std::string home = kovtest::makeTempDir("home"), config = home + "/.config";
    SCOPED_TRACE(c.userDirs ? c.userDirs : "(no file)");
    setenv("HOME", home.c_str(), 1);
    // With the variable unset, the file is looked for in .config under the home folder, where this
    // loop writes it.
    unsetenv("XDG_CONFIG_HOME");
    fs::create_directories(config);
    // These folders exist in each case, so the unclosed quote and the misspelt key are refused for
    // their syntax, not for a missing folder. Gone is left out on purpose of this list, to be a
    // well-formed entry without a folder.
    for (const char *sub : {"/Papers", "/My \"Papers\"", "/ABS/Papers"}) fs::create_directories(home + sub);
    if (c.homeDocuments) fs::create_directories(home + "/Documents");
    if (c.userDirs) {
      std::string text = c.userDirs;
      // Only the case with "HOME/ABS, without a dollar sign, matches. The 4 letters after the
      // quote give way to the real home path, which makes the entry absolute.
      if (size_t at = text.find("\"HOME/ABS"); at != std::string::npos) text.replace(at + 1, 4, home);
      apptest::writeText(TFilePath(config + "/user-dirs.dirs"), text);
    }
    TFilePath expected = c.expected ? TFilePath(home + c.expected) : TFilePath();
    EXPECT_EQ(getMyDocumentsFolder(), expected);
  }
  // XDG_CONFIG_HOME is where the file is looked for.
  std::string home = kovtest::makeTempDir("home"), config = kovtest::makeTempDir("config");
  fs::create_directories(home + "/Elsewhere");
  apptest::writeText(TFilePath(config + "/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  EXPECT_EQ(getMyDocumentsFolder(), TFilePath(home + "/Elsewhere"));
  setenv("HOME", oldHome.c_str(), 1);
  // An empty saved value may mean the variable was not set, so it is removed again and not left
  // set to an empty string.
  if (oldConfig.empty()) unsetenv("XDG_CONFIG_HOME");
  else setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
}

}  // namespace
