#pragma once
// A level as the scene knows it: a named, reference-counted wrapper around
// the core library's TLevel (frames by TFrameId), with its kind (raster or
// vector) and the path of the file its frames were last read from. Stored
// under the tag "level"; its frames go to a file in the scene's data folder.
#include <string>

#include "tfilepath.h"
#include "tlevel.h"
#include "tpersist.h"
#include "tsmartpointer.h"

class TXshLevel final : public TSmartObject, public TPersist {
public:
  // Empty name, a new empty TLevel, vector kind, empty path.
  TXshLevel();
  // Shares the level; vector kind, empty path.
  TXshLevel(const std::wstring &name, const TLevelP &level);
  ~TXshLevel() override;

  // Sets the name and the short name: the first four characters followed by
  // "~" when the name has five or more, else the whole name.
  void setName(const std::wstring &name);
  std::wstring getName() const { return m_name; }
  std::wstring getShortName() const { return m_shortName; }

  TLevelP getLevel() const { return m_level; }
  void setLevel(const TLevelP &level) { m_level = level; }

  bool isRaster() const { return m_raster; }
  void setRaster(bool raster) { m_raster = raster; }
  TFilePath getPath() const { return m_path; }
  void setPath(const TFilePath &path) { m_path = path; }

  // Whether the name can become a file name in the data folder: not empty,
  // not "." or "..", no '/', '\\' or control character, and not one of
  // the words of the stored form ("__empty", "__raster", "_raster").
  static bool isValidName(const std::wstring &name);
  // The type of the data file: "pli" for a vector level; for a raster level
  // the type of its path, "tif" when that has none.
  std::string getStoredType() const;
  // Whether the level can be stored under its name: a valid name whose data
  // files name this level alone ("p.0002" would be frame 2 of the level
  // "p") and are no reserved file of the data folder (the scene icon
  // "icon.bmp").
  bool hasStorableName() const;

  // The "level" element. Writing also writes the frames to the data file
  // (the stream's repository folder joined with the name). Reading refuses,
  // with TException "Bad file format", names and extensions that could
  // reach outside the repository folder; a missing data file throws
  // TImageException "File not found".
  void loadData(TIStream &is) override;
  void saveData(TOStream &os) override;
  const TPersistDeclaration *getDeclaration() const override;

private:
  std::wstring m_name, m_shortName;
  TLevelP m_level;
  bool m_raster = false;
  TFilePath m_path;
};

using TXshLevelP = TSmartPointerT<TXshLevel>;
