#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A failure that stops the run. The program reports the message, says that
// the output data base was not changed and exits with status 1.
class RunFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An answer refused where it cannot be asked again: "Answer refused at
// PROMPT: "ANSWER"".
class AnswerRefused : public RunFailure {
 public:
  using RunFailure::RunFailure;
};

}  // namespace platform
