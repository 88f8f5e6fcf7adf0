#pragma once
// The failure of an image or level file: the path and what went wrong.
#include <string>

#include "texception.h"
#include "tfilepath.h"

class TImageException : public TException {
public:
  TImageException(const TFilePath &path, const std::string &text);
  TImageException(const TFilePath &path, const std::wstring &text);

  const TFilePath &getPath() const { return m_path; }
  // The text alone, without the path.
  const std::wstring &getText() const { return m_text; }
  // "<path>: <text>".
  std::wstring getMessage() const override;

private:
  TFilePath m_path;
  std::wstring m_text;
};
