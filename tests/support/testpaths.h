#pragma once
// Where the tests find their files.
#include <string>

namespace kovtest {

// tests/data in the source tree.
std::string dataDir();
// The bundled root folder of the source tree.
std::string sourceRootDir();
// tests/fuzz/corpus in the source tree.
std::string fuzzCorpusDir();
// A fresh empty folder under the system's temporary folder, removed at exit.
std::string makeTempDir(const std::string &prefix = "kovtest");
// Bytes this process has read from files and sockets so far.
long long bytesReadSoFar();

}  // namespace kovtest
