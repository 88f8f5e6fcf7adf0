#include "tnumfield.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

TNumField::TNumField(TWidget *parent, const std::string &name) : TTextField(parent, name) {}

TNumField::~TNumField() {
  for (Action *action : m_numActions) delete action;
}

std::wstring TNumField::format(double value, bool isInteger, int precision) {
  char buffer[400];
  if (isInteger) {
    std::snprintf(buffer, sizeof buffer, "%.0f", std::trunc(value));
  } else {
    auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed,
                                std::clamp(precision, 0, 30));
    *result.ptr = 0;
  }
  std::wstring text;
  for (const char *p = buffer; *p; ++p) text.push_back(wchar_t(*p));
  return text;
}

bool TNumField::parse(const std::wstring &text, double &value) {
  std::string narrow;
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  for (; i < text.size() && text[i] < 128; ++i) narrow.push_back(char(text[i]));
  double read = 0;
  auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), read);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large, or too small to tell from 0: an integer part with a
    // digit other than 0 and no negative exponent means too large.
    bool negative = !narrow.empty() && narrow[0] == '-';
    bool large = false, negativeExponent = false;
    for (const char *p = narrow.data(); p < result.ptr; ++p) {
      if (*p == '.') break;
      large = large || (*p >= '1' && *p <= '9');
    }
    for (const char *p = narrow.data(); p + 1 < result.ptr; ++p)
      if ((*p == 'e' || *p == 'E') && p[1] == '-') negativeExponent = true;
    value = large && !negativeExponent ? (negative ? -HUGE_VAL : HUGE_VAL) : 0.0;
    return true;
  }
  if (result.ec != std::errc() || std::isnan(read)) return false;
  value = read;
  return true;
}

double TNumField::clamp(double value) const {
  if (value <= m_minimum) value = m_minimum;
  if (value >= m_maximum) value = m_maximum;
  return m_isInteger ? std::floor(value) : value;
}

void TNumField::valueToText() { setText(format(m_value, m_isInteger, m_precision)); }

void TNumField::textToValue() {
  double read = m_value;
  if (parse(getText(), read)) m_value = read;
  m_value = clamp(m_value);
}

void TNumField::sendCommand() {
  textToValue();
  TTextField::sendCommand();
  double value = m_value;
  for (Action *action : m_numActions) action->notify(value);
}

void TNumField::setValue(double value) {
  if (std::isnan(value)) return;
  m_value = clamp(value);
  valueToText();
}

void TNumField::setRange(double minimum, double maximum) {
  if (std::isnan(minimum) || std::isnan(maximum)) return;
  if (minimum > maximum) std::swap(minimum, maximum);
  if (m_isInteger) {
    minimum = std::floor(minimum);
    maximum = std::ceil(maximum);
  }
  m_minimum = minimum;
  m_maximum = maximum;
  m_value = clamp(m_value);
  valueToText();
}

void TNumField::setIsInteger(bool on) {
  m_isInteger = on;
  if (on) {
    m_value = std::floor(m_value);
    m_minimum = std::floor(m_minimum);
    m_maximum = std::ceil(m_maximum);
  }
  valueToText();
}

void TNumField::addAction(Action *action) { m_numActions.push_back(action); }

void TNumField::onFocusChange(bool on) {
  valueToText();
  TTextField::onFocusChange(on);
}

void TNumField::keyDown(int key, unsigned long shift, const TPoint &pos) {
  bool accepted = (key >= '0' && key <= '9') || key == 8 || key == 18 || key == 19 || key == 13 || key == 1 ||
                  key == 22 || key == 23 ||
                  (key == '-' && getCaretIndex() == 0) ||
                  (key == '.' && getText().find(L'.') == std::wstring::npos);
  if (accepted) TTextField::keyDown(key, shift, pos);
}

void TNumField::pasteText(const std::wstring &text) {
  size_t i = 0, n = text.size();
  auto digits = [&] {
    while (i < n && text[i] >= L'0' && text[i] <= L'9') ++i;
  };
  if (i < n && text[i] == L'-') ++i;
  digits();
  if (i < n && text[i] == L'.') {
    ++i;
    digits();
  }
  if (i == n) TTextField::pasteText(text);
}
