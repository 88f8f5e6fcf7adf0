#pragma once
// Adds or replaces resources in a Windows program file (PE32 or PE32+), the
// way the Windows resource update calls do: begin, update, end. The file's
// other resources stay; its resource section is rebuilt at end (in place
// when it is the last section, else as a new last section). The file format
// and what is checked are in docs/formats/screensaver.md.
//
// Damaged files (truncated headers, sections past the end, looping or
// oversized resource directories) throw TException, never read out of
// bounds.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tfilepath.h"

class TResourceUpdater {
public:
  // A resource type or name: a string when `name` is not empty, else a
  // number.
  struct Id {
    uint16_t number = 0;
    std::u16string name;
    Id() = default;
    Id(int n) : number(uint16_t(n)) {}                                  // NOLINT
    Id(const char *text) : name(text, text + std::char_traits<char>::length(text)) {}  // NOLINT
    bool isName() const { return !name.empty(); }
    // Named entries first, by name, then numbers, as the directories keep them.
    friend bool operator<(const Id &a, const Id &b) {
      if (a.isName() != b.isName()) return a.isName();
      return a.isName() ? a.name < b.name : a.number < b.number;
    }
  };
  struct Data {
    std::vector<uint8_t> bytes;
    uint32_t codePage = 0;
  };
  // Well-known resource types.
  enum : uint16_t { Icon = 3, GroupIcon = 14, Version = 16 };

  // Takes a whole file's bytes.
  explicit TResourceUpdater(std::vector<uint8_t> image);
  // Reads the file. Throws when it cannot be read whole.
  static TResourceUpdater begin(const TFilePath &file);

  // Adds the resource or replaces the one with the same type, name and
  // language. Throws when the file is not a program whose resources can be
  // changed.
  void update(const Id &type, const Id &name, uint16_t language, std::vector<uint8_t> bytes);
  // The file with its resources rebuilt.
  std::vector<uint8_t> end();
  // The same, written whole to `target` (never partly: a temporary is
  // renamed over it).
  void end(const TFilePath &target);

  // The resources as read and updated (throws like update).
  const std::map<Id, std::map<Id, std::map<uint16_t, Data>>> &getResources();
  std::optional<std::vector<uint8_t>> getResource(const Id &type, const Id &name, uint16_t language);

  // A minimal program file with no code of its own: an entry point that
  // returns 0, and an empty resource section. For templates made by tools.
  static std::vector<uint8_t> makeProgram();

private:
  void load();

  std::vector<uint8_t> m_image;
  bool m_loaded = false;
  std::map<Id, std::map<Id, std::map<uint16_t, Data>>> m_resources;
};
