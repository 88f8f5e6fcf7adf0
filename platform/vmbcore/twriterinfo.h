#pragma once
// The settings of a movie writer, shown by the movie options popups and
// read by the writer when it opens.
//
// Each setting is a named list of choices, (text, value) pairs, offered as a
// boost::any holding TWriterInfo::Choices; the chosen value is an int.
// Writer infos are made by the writers of each type and live for the run.
#include <boost/any.hpp>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TWriterInfo {
public:
  using Choices = std::vector<std::pair<std::string, int>>;

  TWriterInfo() = default;
  virtual ~TWriterInfo() = default;
  TWriterInfo(const TWriterInfo &) = delete;
  TWriterInfo &operator=(const TWriterInfo &) = delete;

  // The writer info of a type ("avi", "mov"); null when the type has none.
  static TWriterInfo *getWriterInfo(const std::string &type);
  // Makes `info` the writer info of a type; it must live for the whole run.
  static void define(const std::string &type, TWriterInfo *info);

  // Adds a setting with its choices; its value starts as the first choice's.
  void addProperty(const std::string &name, const Choices &choices);

  int getPropertyCount() const { return int(m_names.size()); }
  // "" outside 0 .. count - 1.
  std::string getPropertyName(int index) const;
  // The choices of a setting as a boost::any holding Choices; empty for an
  // unknown name.
  boost::any getProperty(const std::string &name) const;
  // Sets the value from a boost::any holding an int; other values and
  // unknown names are ignored.
  void setPropertyValue(const std::string &name, const boost::any &value);
  // The value of a setting; `def` for an unknown name.
  int getPropertyValue(const std::string &name, int def = 0) const;

private:
  struct Property {
    Choices choices;
    int value = 0;
  };
  std::vector<std::string> m_names;
  std::map<std::string, Property> m_properties;
};
