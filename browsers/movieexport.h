#pragma once
// One export of a clip list into root/"output": the generator of the chosen
// format, its options, the progress popup, the sound pass and the frame
// pass, and the messages of every way it can end. The export pane drives it
// and shows the result.
#include <functional>
#include <string>
#include <vector>

#include "tfilepath.h"

class TWidget;

// A clip of the list: a scene file, or the scene open now (empty path).
struct ExportClip {
  TFilePath scenePath;
  bool isCurrentScene() const { return scenePath.isEmpty(); }
};

namespace movieexport {

// The format menu's texts with the output type each gives ("W_mov",
// "W_avi" and "W_3gp" only when a writer exists), in menu order.
std::vector<std::pair<std::string, std::string>> formats();
// The output type of a menu text; "" for an unknown text.
std::string outputType(const std::string &formatText);
// folder/NAME.type, or folder/NAME..type for "W_images"; a name that is not
// one plain path component becomes "noname".
TFilePath outputPath(const TFilePath &folder, const std::wstring &name, const std::string &formatText);

// Camera sides and frame rates a movie is made with.
const int MaxCameraSide = 8192, MaxFrameRate = 255;

// Exports the clips, named after the first (firstName), in the format of
// the menu text, asking the options when `ask`. Messages tell every failure;
// a successful run calls onResult with the output, then opens it (not a
// sequence). Returns whether it succeeded. A run started while another runs
// returns false at once.
bool exportClips(const std::vector<ExportClip> &clips, const std::wstring &firstName,
                 const std::string &formatText, bool ask, TWidget *progressParent,
                 const std::function<void(const TFilePath &)> &onResult);
bool isRunning();

}  // namespace movieexport
