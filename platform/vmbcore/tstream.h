#pragma once
// Pieces of the tagged text syntax shared by TIStream and TOStream.
#include <string>

namespace tstream {

// Letters, digits and "_.:-", starting with a letter or "_".
bool isName(const std::string &text);
// Characters a word may hold unquoted (besides letters and digits).
bool isWordCharacter(unsigned char c);
// The value as written: a plain word stays as it is; anything else is quoted,
// with \" \\ \n \r \t and \xHH for control bytes and bytes that are not
// part of valid UTF-8.
std::string quoted(const std::string &value);

}  // namespace tstream
