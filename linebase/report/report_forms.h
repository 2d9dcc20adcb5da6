#pragma once

// The forms of a quality report: the text compare prints, and JSON for
// scripts.

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>

#include "linebase/report/quality_report.h"

namespace linebase {

// The headlines, the table of lines and points by code, the table of
// deviations and crossings by code, the crossings listed and what did not
// match.
void WriteReportText(const QualityReport& report, std::ostream& out);

// The same as one JSON object; drawing names the SVG drawn beside it.
nlohmann::ordered_json ReportJson(const QualityReport& report, const std::optional<std::string>& drawing);

// The share of kept points ("26.5%"), "-" of none.
std::string Share(std::int64_t kept, std::int64_t of);
// The share of a code's points kept, "-" for a code AFTER has no lines of
// (a run chose others).
std::string KeptShare(const CodeQuality& code);

}  // namespace linebase
