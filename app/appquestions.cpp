/*
 * Sends each question to the installed asker, or to the TMessage boxes when there is none.
 */
#include "appquestions.h"

namespace {
AppQuestions::Asker &asker() {
  static AppQuestions::Asker a;
  return a;
}
}  // namespace

namespace AppQuestions {

void setAsker(Asker a) { asker() = std::move(a); }

int question(const std::string &key, const TMessage::ArgList &args) {
  // Any answer but Yes becomes No, so a scripted Cancel never reaches a two-way caller.
  if (asker()) return asker()(key, args, false) == TMessage::Yes ? TMessage::Yes : TMessage::No;
  return TMessage::question(key, args);
}

int yesNoCancel(const std::string &key, const TMessage::ArgList &args) {
  if (asker()) return asker()(key, args, true);
  return TMessage::yesNoCancel(key, args);
}

}  // namespace AppQuestions
