#pragma once

#include <string_view>

#include "platform/console.h"

namespace projlib {

// Where the projection computations report a failure: the message lines, each
// a whole line at the console's cursor, and the numeric code in the error
// variable of the caller (the module's ProjectionError). It also remembers
// that something was reported, so the driver can tell a clean transform from
// one that completed its point after a failure.
class FailureReport {
 public:
  FailureReport(platform::Console& console, double& error_code)
      : console_(console), error_code_(error_code) {}

  void Fail(double code, std::string_view line);
  void Fail(double code, std::string_view first_line, std::string_view second_line);

  // Every initialisation starts from a clear error code.
  void ClearErrorCode() { error_code_ = 0; }
  double ErrorCode() const { return error_code_; }
  bool Failed() const { return failed_; }

 private:
  platform::Console& console_;
  double& error_code_;
  bool failed_ = false;
};

}  // namespace projlib
