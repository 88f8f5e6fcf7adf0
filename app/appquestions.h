#pragma once
// The questions the shell asks the user, through one replaceable function
// so that tests can script the answers. By default they are the toolkit's
// modal message boxes.
#include <functional>
#include <string>

#include "tmessage.h"

namespace AppQuestions {

// threeWay: yes/no/cancel; else yes/no. Answers TMessage::Yes, No or Cancel.
using Asker = std::function<int(const std::string &key, const TMessage::ArgList &args, bool threeWay)>;

// Null restores the message boxes.
void setAsker(Asker asker);
int question(const std::string &key, const TMessage::ArgList &args = TMessage::ArgList());
int yesNoCancel(const std::string &key, const TMessage::ArgList &args = TMessage::ArgList());

}  // namespace AppQuestions
