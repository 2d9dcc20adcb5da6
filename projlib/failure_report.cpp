/*
 * Prints the failure lines first, then stores the code in the caller's variable and latches the
 * flag Failed returns.
 */
#include "projlib/failure_report.h"

namespace projlib {

void FailureReport::Fail(double code, std::string_view line) {
  console_.PrintLine(line);
  error_code_ = code;
  failed_ = true;
}

void FailureReport::Fail(double code, std::string_view first_line, std::string_view second_line) {
  console_.PrintLine(first_line);
  console_.PrintLine(second_line);
  error_code_ = code;
  failed_ = true;
}

}  // namespace projlib
