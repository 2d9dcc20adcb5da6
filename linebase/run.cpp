#include <charconv>
#include <new>

#include "linebase/commands.h"
#include "linebase/linebase.h"
#include "platform/console.h"

namespace linebase {
namespace {

struct Arguments {
  std::vector<std::string> positional;
  std::optional<Variant> variant;
  std::optional<LineRange> lines;
  ImportOptions import;
  bool help = false;
};

// The options each command takes; those that take a value are marked '='.
struct CommandOptions {
  std::string_view command;
  std::vector<std::string_view> options;
};

const std::vector<CommandOptions>& KnownOptions() {
  static const std::vector<CommandOptions> known = {
      {"info", {"map", "drawing"}},
      {"dump", {"map", "drawing", "lines="}},
      {"export", {"map", "drawing"}},
      {"import", {"map", "drawing", "code-field=", "code=", "overwrite", "header-block=", "control-points="}},
      {"compare", {"map", "drawing"}},
  };
  return known;
}

std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

LineRange ParseLineRange(std::string_view text) {
  const std::size_t dash = text.find('-');
  LineRange range;
  std::optional<std::int64_t> first;
  std::optional<std::int64_t> last;
  if (dash == std::string_view::npos) {
    first = last = WholeNumber(text);
  } else {
    first = WholeNumber(text.substr(0, dash));
    last = dash + 1 == text.size() ? std::optional<std::int64_t>(INT64_MAX) : WholeNumber(text.substr(dash + 1));
  }
  if (!first || !last || *first < 1 || *last < *first) {
    throw Failure("--lines takes A-B, A or A- with whole line numbers 1 <= A <= B, not \"" + std::string(text) +
                  "\"");
  }
  range.first = *first;
  range.last = *last;
  return range;
}

Arguments Parse(std::string_view command, const std::vector<std::string>& words) {
  const CommandOptions* known = nullptr;
  for (const CommandOptions& entry : KnownOptions()) {
    if (entry.command == command) known = &entry;
  }
  Arguments arguments;
  bool options_end = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options_end || word.size() < 2 || word[0] != '-' || word == "-") {
      arguments.positional.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    if (word == "--help" || word == "-h") {
      arguments.help = true;
      continue;
    }
    std::string name = word.substr(word[1] == '-' ? 2 : 1);
    std::optional<std::string> value;
    if (const std::size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    bool takes_value = false;
    bool found = false;
    for (const std::string_view option : known->options) {
      if (option == name) found = true;
      if (option.size() == name.size() + 1 && option.substr(0, name.size()) == name && option.back() == '=') {
        found = takes_value = true;
      }
    }
    if (!found || word[1] != '-') {
      throw Failure("unknown option " + word + " for " + std::string(command) + "; see linebase " +
                    std::string(command) + " --help");
    }
    if (takes_value && !value) {
      if (i + 1 >= words.size()) throw Failure("--" + name + " needs a value");
      value = words[++i];
    }
    if (!takes_value && value) throw Failure("--" + name + " takes no value");

    if (name == "map" || name == "drawing") {
      const Variant variant = name == "map" ? Variant::kMap : Variant::kDrawing;
      if (arguments.variant && *arguments.variant != variant) throw Failure("give --map or --drawing, not both");
      arguments.variant = variant;
    } else if (name == "lines") {
      arguments.lines = ParseLineRange(*value);
    } else if (name == "code-field") {
      if (value->empty()) throw Failure("--code-field needs a property name");
      arguments.import.code_field = *value;
    } else if (name == "code") {
      const std::optional<float> code = platform::ParseNumberText<float>(*value);
      if (!code || !StorableAsMbf(*code)) throw Failure("--code needs a number, not \"" + *value + "\"");
      arguments.import.code = *code;
    } else if (name == "overwrite") {
      arguments.import.overwrite = true;
    } else if (name == "header-block") {
      arguments.import.header_block = *value;
    } else if (name == "control-points") {
      arguments.import.control_points = *value;
    }
  }
  return arguments;
}

void ExpectPositional(const Arguments& arguments, std::size_t fewest, std::size_t most, std::string_view usage) {
  const std::size_t count = arguments.positional.size();
  if (count < fewest || count > most) throw Failure("usage: " + std::string(usage) + " (see --help)");
}

void RunCommand(platform::FileSystem& files, const std::string& command, const std::vector<std::string>& words,
                std::ostream& out, std::ostream& err) {
  const Arguments arguments = Parse(command, words);
  if (arguments.help) {
    out << *CommandHelp(command);
    return;
  }
  const std::vector<std::string>& positional = arguments.positional;
  if (command == "info") {
    ExpectPositional(arguments, 1, 1, "linebase info BASE [--map|--drawing]");
    Info(files, positional[0], arguments.variant, out);
  } else if (command == "dump") {
    ExpectPositional(arguments, 1, 1, "linebase dump BASE [--lines A-B] [--map|--drawing]");
    Dump(files, positional[0], arguments.variant, arguments.lines.value_or(LineRange{}), out);
  } else if (command == "export") {
    ExpectPositional(arguments, 2, 2, "linebase export BASE OUT.geojson|OUT.csv|OUT.svg [--map|--drawing]");
    Export(files, positional[0], positional[1], arguments.variant, err);
  } else if (command == "import") {
    ExpectPositional(arguments, 2, 2, "linebase import IN.geojson|IN.csv BASE --map|--drawing");
    if (!arguments.variant) {
      throw Failure("import needs --map (longitude, latitude in degrees) or --drawing (x, y)");
    }
    ImportOptions options = arguments.import;
    options.variant = *arguments.variant;
    Import(files, positional[0], positional[1], options, err);
  } else if (command == "compare") {
    ExpectPositional(arguments, 2, 3, "linebase compare BEFORE AFTER [OUT.svg] [--map|--drawing]");
    const std::optional<std::string> svg =
        positional.size() == 3 ? std::optional<std::string>(positional[2]) : std::nullopt;
    Compare(files, positional[0], positional[1], svg, arguments.variant, out);
  }
}

}  // namespace

int Run(const std::vector<std::string>& arguments, platform::FileSystem& files, std::ostream& out, std::ostream& err) {
  try {
    if (arguments.empty()) {
      err << ProgramHelp();
      return 1;
    }
    const std::string& first = arguments[0];
    if (first == "--help" || first == "-h" || first == "help") {
      if (first == "help" && arguments.size() > 1) {
        const std::optional<std::string_view> help = CommandHelp(arguments[1]);
        if (!help) throw Failure("no command " + arguments[1] + "; see linebase --help");
        out << *help;
      } else {
        out << ProgramHelp();
      }
      return 0;
    }
    if (!CommandHelp(first)) throw Failure("no command " + first + "; see linebase --help");
    RunCommand(files, first, std::vector<std::string>(arguments.begin() + 1, arguments.end()), out, err);
    out.flush();
    if (!out) throw Failure("cannot write the report: " + SystemReasonNow());
    return 0;
  } catch (const std::bad_alloc&) {
    err << "linebase: out of memory\n";
  } catch (const std::exception& failure) {
    // A command's Failure, a failure of the files (platform::RunFailure),
    // or one of the libraries: its text is the message.
    err << "linebase: " << failure.what() << '\n';
  }
  return 1;
}

}  // namespace linebase
