#pragma once

// The commands of linebase, callable from tests. Each works on the files of
// the given file system, writes its report to out, its warnings to err, and
// throws Failure (or platform::RunFailure) on an error; Run in cli/linebase.h
// turns those into a message and exit status 1. Here those that look into
// one base: info and dump.

#include <optional>
#include <ostream>
#include <string>

#include "linebase/bases/options.h"
#include "linebase/bases/text_output.h"
#include "platform/files.h"

namespace linebase {

void Info(platform::FileSystem& files, const std::string& base, std::optional<Variant> variant,
          std::ostream& out, const InfoOptions& options = {});
// lines: those asked for, all when none; lines beyond the base's are an
// error.
void Dump(platform::FileSystem& files, const std::string& base, std::optional<Variant> variant,
          const std::optional<LineRange>& lines, std::ostream& out);

}  // namespace linebase
