/*
 * Turns the text of a URI list into local file paths. decodeUriList cuts the text into lines,
 * trims them and passes over blank and comment lines; pathOf checks scheme and host of what
 * remains and undoes the percent escapes. A URI that fails a check gives an empty string and is
 * left out without stopping the rest. The host name to accept is a parameter, and localHostName
 * gives the machine's own.
 */
#include "wsdrop.h"

#include <unistd.h>

#include <cctype>
#include <climits>

namespace ws {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The prefix must be in lower case: only the characters of s are folded.
bool startsWithNoCase(const std::string &s, const char *prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

bool sameHostName(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The local path of one URI, or "" when it is not one.
std::string pathOf(const std::string &uri, const std::string &hostName) {
  if (!startsWithNoCase(uri, "file:")) return std::string();
  std::string rest = uri.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return std::string();
    std::string host = rest.substr(2, slash - 2);
    if (!host.empty() && !sameHostName(host, "localhost") && !sameHostName(host, hostName))
      return std::string();
    rest = rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return std::string();
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '?' || c == '#') break;  // a query or fragment is no part of a file's path
    if (c == '\0') return std::string();  // no path holds a zero byte
    if (c != '%') {
      path += c;
    } else {
      // Both digits must lie inside the string: in "/a%4" the second would be at index 4 of a size
      // of 4, so the URI is refused. "%20" gives 2 * 16 + 0 = 32, a space.
      int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
      int low = high >= 0 ? hexValue(rest[i + 2]) : -1;
      if (low < 0) return std::string();
      char decoded = char(high * 16 + low);
      if (decoded == 0) return std::string();
      path += decoded;
      i += 2;
    }
    if (path.size() > kMaxDropPathBytes) return std::string();
  }
  return path;
}

}  // namespace

std::vector<std::string> decodeUriList(const std::string &text, const std::string &hostName) {
  std::vector<std::string> paths;
  size_t start = 0;
  while (start < text.size() && paths.size() < kMaxDropFiles) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts; start then becomes size + 1, which ends the
    // loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::string path = pathOf(line.substr(first), hostName);
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

std::string localHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The last byte is withheld from the call and stays zero, so that a name cut short still ends.
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

}  // namespace ws
