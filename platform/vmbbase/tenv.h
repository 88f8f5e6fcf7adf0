#pragma once
// Persistent settings ("environment variables") and the root folder.
//
// Settings live in one per-user tagged text file,
// $XDG_CONFIG_HOME/kovstudio/settings (or ~/.config/kovstudio/settings):
//   <settings> <variable name="CurrentLayoutName">xsheet</variable> ... </settings>
// The file is read once, at the first use
// of any variable; assigning a variable writes the file at once (a temporary
// file beside it is renamed over it, and values other running instances
// wrote meanwhile are kept). When the file cannot be written the value holds
// for this run and a diagnostic goes to stderr: settings are not worth
// stopping the program for. A damaged file gives the values read before the
// damage (with a diagnostic) and is rewritten whole at the next assignment.
//
// Variables with the same name share one value. Safe to use from any thread.
#include <string>

#include "tfilepath.h"
#include "tgeometry.h"

namespace TEnv {

// The base of the variable kinds: a name and the value given when none was
// ever stored.
class Variable {
public:
  Variable(const std::string &name, const std::string &defaultValue);
  virtual ~Variable();

  const std::string &getName() const { return m_name; }

protected:
  // The stored text, or the default when none was ever stored.
  std::string getText() const;
  // Stores the text for this and later runs.
  void setText(const std::string &text);

private:
  std::string m_name;
  std::string m_defaultValue;
};

class StringVar final : public Variable {
public:
  StringVar(const std::string &name, const std::string &defaultValue);
  std::string getValue() const { return getText(); }
  operator std::string() const { return getText(); }
  StringVar &operator=(const std::string &value) {
    setText(value);
    return *this;
  }
};

// A rectangle with int ends, stored as "x0 y0 x1 y1"; a stored text that is
// not four integers reads as the default.
class RectVar final : public Variable {
public:
  RectVar(const std::string &name, const TRect &defaultValue);
  TRect getValue() const;
  operator TRect() const { return getValue(); }
  RectVar &operator=(const TRect &value);

private:
  TRect m_default;
};

// The variable naming the installation's root folder; its name is the path
// of the value under the product key (for instance
// "SOFTWARE\Corvane\The Kov\2.2 Kelm\KovRoot"). The environment variable
// KOVSTUDIO_ROOT, when set and not empty, overrides the stored value (a
// relative path counts from the current folder).
//
// The constructor makes this name the one getRootDir uses (even when it then
// throws) and throws TException when no root folder is set or the folder is
// not a readable directory.
class RootSystemVar final : public Variable {
public:
  explicit RootSystemVar(const TFilePath &name);
  // The root folder as set (not checked).
  TFilePath getValue() const;
  operator TFilePath() const { return getValue(); }
  // Stores the folder for later runs (KOVSTUDIO_ROOT still wins).
  RootSystemVar &operator=(const TFilePath &folder);
};

// The installation's root folder, an absolute path, from KOVSTUDIO_ROOT or
// the root-folder variable (the last RootSystemVar's name, the product key's
// "KovRoot" value when none was made). Throws TException, with a message for
// the user, when it is not set or is not a readable directory.
TFilePath getRootDir();

// The settings file.
TFilePath getSettingsFile();

}  // namespace TEnv
