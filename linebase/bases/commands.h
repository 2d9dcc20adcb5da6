#pragma once

// The commands of linebase, callable from tests. Each works on the files of
// the given file system, writes its report to out, its warnings to err, and
// throws Failure (or platform::RunFailure) on an error; Run in cli/linebase.h
// turns those into a message and exit status 1. Here those that look into
// one base, info and dump, and those that split a base and merge bases.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "linebase/bases/base_part.h"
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

// The lines of part (--window, --codes, --lines) as a new complete base
// output, their point records as stored, and beside it output.LINES, the
// number each line has in base. A window takes the lines whose middle it
// holds (BasePart::HoldsMiddle). Tells on out what it wrote.
void Split(platform::FileSystem& files, const std::string& base, const std::string& output,
           const BasePart& part, std::optional<Variant> variant, bool overwrite, std::ostream& out,
           std::ostream& err);
// The lines of the bases, of one variant, as a new complete base output,
// with the header block and control points of the first (err says when the
// others differ). In the order of the base they were split from when each
// has a line list that fits it, else one base after the other.
void Merge(platform::FileSystem& files, const std::vector<std::string>& bases, const std::string& output,
           std::optional<Variant> variant, bool overwrite, std::ostream& out, std::ostream& err);

}  // namespace linebase
