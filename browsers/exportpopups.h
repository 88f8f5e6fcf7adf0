#pragma once
// The option popups an export asks before it starts. Each is made once, on
// first use, and kept for the run, so its settings carry over to later
// exports; with show false an opener returns the current settings without
// showing anything.
#include <string>

#include "movieoptions.h"

class TWriterInfo;

// The Flash popup's record (owned by the popup), or null when it was shown
// and cancelled.
FlashMovieOptions *getFlashMovieOptions(bool show);
// The same for the screen-saver popup.
FlashMovieOptions *getScreenSaverOptions(bool show);
// Fills the record from the image-sequence popup; false only when it was
// shown and cancelled.
bool getFramesMovieOptions(FramesMovieOptions &options, bool show);
// The writer settings of "avi" or "mov" after their popup; null when shown
// and cancelled, and for other types (no popup).
TWriterInfo *getRasterMovieWriterInfo(const std::string &type, bool show);

namespace exportpopups {

// The record the Flash popups' Export makes from their controls: for "scr"
// compression and looping whatever the check boxes say, and no URL.
FlashMovieOptions flashOptionsFromControls(const std::string &type, bool compression, bool looping,
                                           bool autoPlay, bool preloader, const std::wstring &url,
                                           int curveQuality, double jpegQuality);

}  // namespace exportpopups
