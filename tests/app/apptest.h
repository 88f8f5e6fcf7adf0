#pragma once
// A fresh root folder for the shell's tests (string table, bundled layouts,
// env, work, output), settings in a temporary folder, and the log of every
// message box.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tfilepath.h"
#include "testpaths.h"
#include "wsmessagebox.h"

namespace apptest {

namespace fs = std::filesystem;

inline std::string &messageLog() {
  static std::string file;
  return file;
}

// Makes the root and points the program at it; withLayouts copies the
// bundled layout files and icons.
inline TFilePath makeRoot(bool withLayouts = true) {
  static bool settings = false;
  if (!settings) {
    settings = true;
    std::string config = kovtest::makeTempDir("apptest-config");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", (config + "/data").c_str(), 1);
    messageLog() = config + "/messages.log";
    setenv("KOVSTUDIO_MESSAGE_LOG", messageLog().c_str(), 1);
    // The boxes are logged, never shown.
    ws::setMessageBoxHook([](const std::wstring &, const std::wstring &) {});
  }
  std::string root = kovtest::makeTempDir("apptest-root");
  for (const char *folder : {"languages", "layouts", "env", "work", "output", "doc"})
    fs::create_directories(root + "/" + folder);
  fs::copy_file(kovtest::sourceRootDir() + "/languages/current.txt", root + "/languages/current.txt");
  if (withLayouts)
    for (auto &entry : fs::directory_iterator(kovtest::sourceRootDir() + "/layouts"))
      if (entry.path().extension() != ".bmp" || entry.path().filename() != "splash_startup.bmp")
        fs::copy_file(entry.path(), root + "/layouts/" + entry.path().filename().string());
  setenv("KOVSTUDIO_ROOT", root.c_str(), 1);
  return TFilePath(root);
}

inline void writeText(const TFilePath &path, const std::string &text) {
  std::ofstream(path.getString(), std::ios::binary) << text;
}

inline std::string readText(const TFilePath &path) {
  std::ifstream in(path.getString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The message boxes shown since the last call: "key\targ1\targ2" each.
inline std::vector<std::string> takeMessages() {
  std::vector<std::string> lines;
  std::ifstream in(messageLog());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  in.close();
  std::ofstream(messageLog(), std::ios::trunc);
  return lines;
}

// Only the keys of takeMessages.
inline std::vector<std::string> takeMessageKeys() {
  std::vector<std::string> keys;
  for (const std::string &line : takeMessages()) keys.push_back(line.substr(0, line.find('\t')));
  return keys;
}

}  // namespace apptest
