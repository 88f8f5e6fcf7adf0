#pragma once
// The plain system message box: a caption, a text and an OK button.
#include <functional>
#include <string>

namespace ws {

// Shows the box and returns when it is closed (OK, Enter, Escape or the
// window's close button). Without a display the text goes to standard error.
void messageBox(const std::wstring &caption, const std::wstring &text);

// Replaces the box by a function (tests); an empty function restores it.
using MessageBoxHook = std::function<void(const std::wstring &caption, const std::wstring &text)>;
void setMessageBoxHook(MessageBoxHook hook);
// Whether a function replaces the box (the toolkit's own boxes then use it too).
bool hasMessageBoxHook();

}  // namespace ws
